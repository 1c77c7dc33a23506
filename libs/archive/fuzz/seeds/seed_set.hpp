// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace marrowvale_fuzz_seeds {

// One starting input of a fuzz target; its file is named "seed-" + name.
struct Seed {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

using SeedSet = std::vector<Seed>;

// Compressed streams: the compressor's output over varied data, hand-made and damaged streams.
SeedSet lrs_seeds();

// Motion table files: the human-like table, small and empty tables, odd records, cut tables.
SeedSet motion_table_seeds();

// Small archives: several block sizes and layouts, a multi-level tree, compressed files, damage.
SeedSet archive_seeds();

}  // namespace marrowvale_fuzz_seeds
