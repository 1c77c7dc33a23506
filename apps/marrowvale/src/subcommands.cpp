// SPDX-License-Identifier: MIT
#include <marrowvale_tool/subcommand.hpp>

#include "commands.hpp"

#include <array>

namespace marrowvale_tool {

namespace {

// A constant table ties each subcommand's name and help text to the function that declares it. One
// accessor hands the table out as a span and the other joins its names into a phrase, so both keep
// the table's order and a row added here reaches both.
constexpr std::array SUBCOMMANDS = {
    Subcommand{"info",
               "The archive's path and size, its header, and counts of its files and directory",
               declare_info},
    Subcommand{"ls",
               "One line per file (or per file selected) under a header, then the totals; by "
               "ascending id unless --sort",
               declare_ls},
    Subcommand{"cat", "Files' bytes on standard output, in the order given", declare_cat},
    Subcommand{"extract", "Write files as DIR/TT/XXXXXXXX.bin (type byte, then id, in hexadecimal)",
               declare_extract},
    Subcommand{"verify",
               "Read every file (or every file selected), decompress the compressed ones and parse "
               "every motion table (type 0x09); a line per damaged file, then a summary",
               declare_verify},
    Subcommand{"motion-table", "A motion table as the inspection report, as JSON or as a graph",
               declare_motion_table},
};

}  // namespace

std::span<const Subcommand> subcommands() { return SUBCOMMANDS; }

std::string subcommand_names() {
    std::string names;
    for (std::size_t i = 0; i < SUBCOMMANDS.size(); ++i) {
        // The separator goes before each name but the first: with six rows, i = 1 to 4 add ", "
        // and i = 5 adds " or ", giving "... verify or motion-table".
        if (i > 0) names += i + 1 == SUBCOMMANDS.size() ? " or " : ", ";
        names += SUBCOMMANDS[i].name;
    }
    return names;
}

}  // namespace marrowvale_tool
