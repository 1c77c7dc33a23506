// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/export.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace marrowvale_dat::utils {

// Neither function fails: a missing archive is an empty result, damaged input a short output.

// Where portal.dat is: MARROWVALE_PORTAL_DAT when something exists there, else
// "../../dats/portal.dat" beside the library's own sources when something exists there, else
// nothing. Looks afresh on every call; never opens the file.
MARROWVALE_DAT_EXPORT std::optional<std::filesystem::path> get_portal_dat_path();

// The same search with the library's source directory given, so that tests choose what exists.
MARROWVALE_DAT_EXPORT std::optional<std::filesystem::path> get_portal_dat_path(
    const std::filesystem::path& library_source_dir);

// Decodes the archive's compression: a 4-byte declared length, then groups of eight tokens led by
// a flag byte, each a literal byte or a 12-bit-distance back-reference. Never fails: damaged input
// yields what could be decoded. Never reads outside `input`, never writes past the declared length,
// and never reserves more than the input could possibly produce.
MARROWVALE_DAT_EXPORT std::vector<std::uint8_t> decompress_lrs(std::span<const std::uint8_t> input);

}  // namespace marrowvale_dat::utils
