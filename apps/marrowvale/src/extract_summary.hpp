// SPDX-License-Identifier: MIT
#pragma once

// What extract did with the files asked for, each counted once, and the line that says it.

#include <cstdint>
#include <filesystem>
#include <string>

namespace marrowvale_tool {

struct ExtractCounts {
    std::uint64_t written = 0;
    std::uint64_t unchanged = 0;  // already there with the archive's bytes
    std::uint64_t differs = 0;    // already there with other bytes, and kept
    std::uint64_t refused = 0;    // its bytes overlap another's
    std::uint64_t missing = 0;    // asked for by an id the archive does not have
    std::uint64_t failed = 0;
    std::uint64_t not_reached = 0;  // the pass stopped before it

    std::uint64_t total() const {
        return written + unchanged + differs + refused + missing + failed + not_reached;
    }
    // Every file is now in the folder with the archive's bytes.
    bool complete() const { return written + unchanged == total(); }
};

// "3 written, 1 unchanged, 1 differs, 0 refused (shares bytes), 1 missing from the archive,
// 2 failed, 0 not reached of 8 files in out": every count, always in this order.
std::string summary_line(const ExtractCounts& counts, const std::filesystem::path& folder);

}  // namespace marrowvale_tool
