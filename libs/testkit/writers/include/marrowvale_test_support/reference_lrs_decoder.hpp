// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace marrowvale_test_support {

// The archive's decompression written as plainly as the format reads: one token and one byte at a
// time, every check in place. The library's decoder must agree with it byte for byte on every
// input; tests, fuzzers and benchmarks compare the two.
std::vector<std::uint8_t> reference_decompress_lrs(std::span<const std::uint8_t> input);

}  // namespace marrowvale_test_support
