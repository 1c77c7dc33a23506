// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace marrowvale_bench {

// The kinds of bytes the decoders are timed on: what archives hold (records and text) and the two
// extremes (nothing to find, everything a repeat).
enum class DataKind : std::uint8_t { Records, Text, Incompressible, Zeros };

inline constexpr DataKind ALL_DATA_KINDS[] = {DataKind::Records, DataKind::Text,
                                              DataKind::Incompressible, DataKind::Zeros};

std::string_view name_of(DataKind kind);

// About `size` bytes of the kind, the same on every run. Records are serialized motion tables
// shaped like a human's (different seeds, one after the other); text is lines of English-like
// words drawn with a skewed frequency; incompressible bytes are a seeded pseudo-random stream.
std::vector<std::uint8_t> make_input(DataKind kind, std::size_t size);

// The bytes of the human-like sample table, as the archive stores it uncompressed.
std::vector<std::uint8_t> sample_table_bytes();

}  // namespace marrowvale_bench
