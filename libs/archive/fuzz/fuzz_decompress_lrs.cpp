// SPDX-License-Identifier: MIT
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
    const auto expected = marrowvale_test_support::reference_decompress_lrs(input);
    if (decoded == expected) return 0;

    const auto [at, _] = std::ranges::mismatch(decoded, expected);
    marrowvale_fuzz::fail(fmt::format(
        "decompress_lrs gave {} bytes, the reference {}; first difference at output byte {}",
        decoded.size(), expected.size(), at - decoded.begin()));
}
