// SPDX-License-Identifier: MIT
#pragma once

// Where a program finds the archive it reads.

#include <marrowvale_selections/export.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace marrowvale_selections {

// The variable that names the archive when no path is given, and the place looked at last.
inline constexpr std::string_view ARCHIVE_VARIABLE = "MARROWVALE_PORTAL_DAT";
inline constexpr std::string_view ARCHIVE_IN_WORKING_FOLDER = "./portal.dat";

// The places the archive is looked for, in the order they are looked at.
enum class ArchiveSource : std::uint8_t {
    Given,          // the path the program was given (an option, an operand, an argument)
    Variable,       // the path MARROWVALE_PORTAL_DAT names
    WorkingFolder,  // ./portal.dat
};

// A place looked at, and the path it named: empty for a place passed over for naming none.
struct PlaceTried {
    ArchiveSource source = ArchiveSource::Given;
    std::filesystem::path path{};
};

struct ArchiveLocation {
    std::filesystem::path path;  // the archive to open
    ArchiveSource source = ArchiveSource::Given;
    std::vector<PlaceTried> tried;  // every place looked at, in order, the chosen one last
};

// The archive a program reads: the path given, else the one MARROWVALE_PORTAL_DAT names (an
// empty value counts as unset), else ./portal.dat; never the tree the program was built from.
// The rule only chooses, and looks at no file: a place that names a path is chosen whether or
// not anything is there, so a path given either way is never passed over for the next place,
// and opening the path chosen tells what is there.
MARROWVALE_SELECTIONS_EXPORT ArchiveLocation
locate_archive(const std::optional<std::filesystem::path>& given);

}  // namespace marrowvale_selections
