#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace marrowvale_bench {

// The archive's compression decoded the slow, obvious way: every rule checked per token and every
// byte of a back-reference copied on its own, its source clamped to the first output byte. It is
// the yardstick that the library's decoder is timed against and compared with, so it favours
// being plainly right over being fast.
//
// Choices the format leaves open, made as the library makes them: a back-reference met before any
// byte is produced ends decoding, and the output is reserved up to what the input could produce
// rather than up to a declared length that damaged input can set to 4 GiB.
std::vector<std::uint8_t> decompress_lrs_reference(std::span<const std::uint8_t> input);

}  // namespace marrowvale_bench
