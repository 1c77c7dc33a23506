// SPDX-License-Identifier: MIT
#pragma once

// Archive.verify(): what the tool's verify finds, as records. Every file is read in one pass over
// the archive, every compressed file decompressed and every file of type 0x09 parsed as a motion
// table; entries that later entries of the same id shadow are warnings, as are aliases. Called
// without the GIL.

#include <marrowvale_dat/dat_database.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marrowvale_python {

struct Finding {
    std::string_view kind;  // "failed", "refused", "motion table", "alias" or "shadowed"
    bool damage = false;    // else a warning
    std::uint32_t id = 0;
    // The id first, then the other file it concerns: the id an alias repeats, the id that holds
    // the bytes a refused file shares.
    std::vector<std::uint32_t> ids;
    // The offset the message names: in the archive, or in the table's bytes for a motion table.
    std::optional<std::uint64_t> offset;
    std::string message;  // as the tool words it
};

// The findings by ascending id (damage and warnings of one id in the order found). Fails when the
// pass as a whole does: the archive changed or shrank while it was read.
std::expected<std::vector<Finding>, marrowvale_dat::DatError> verify_archive(
    const marrowvale_dat::DatDatabase& database,
    std::span<const marrowvale_dat::DatFileEntry> ascending, unsigned jobs);

}  // namespace marrowvale_python
