// The library's decoder takes a fast path over whole groups and a careful one near the ends of
// input and output; on any bytes both together must give exactly what the plain reference decoder
// gives, one token at a time.

#include "fuzz_failure.hpp"

#include <marrowvale_dat/utils.hpp>
#include <marrowvale_test_support/reference_lrs_decoder.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const auto decoded = marrowvale_dat::utils::decompress_lrs(input);
    // A declared length of 0 gives no output at all. The reference decoder lacks that rule (it
    // decodes such a stream to its end), so the rule is checked here on its own until it has it.
    if (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 0) {
        if (!decoded.empty()) marrowvale_fuzz::fail("a declared length of 0 gave output");
        return 0;
    }
    const auto expected = marrowvale_test_support::reference_decompress_lrs(input);
    if (decoded == expected) return 0;

    const auto [at, _] = std::ranges::mismatch(decoded, expected);
    marrowvale_fuzz::fail(fmt::format(
        "decompress_lrs gave {} bytes, the reference {}; first difference at output byte {}",
        decoded.size(), expected.size(), at - decoded.begin()));
}
