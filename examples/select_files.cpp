// SPDX-License-Identifier: MIT
// Lists the files a selection names, one id a line, as `marrowvale ls -1` does, from the archive
// the marrowvale programs read when they are given none (MARROWVALE_PORTAL_DAT, else
// ./portal.dat):
//
//   select_files [SELECTION]... [--except SELECTION...]
//
// A SELECTION is an id (0x09000001, 09000001), a range (0x01000000-0x01FFFFFF) or a glob ('0900*');
// every file when there is none. What follows --except is taken out, and may match nothing. A
// selection that matches nothing is named on standard error, and the exit status is 1.

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/error.hpp>
#include <marrowvale_selections/archive_location.hpp>
#include <marrowvale_selections/entry_selection.hpp>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> chosen;
    std::vector<std::string> excepted;
    bool excepting = false;
    for (int at = 1; at < argc; ++at) {
        const std::string_view argument = argv[at];
        if (argument == "--except") {
            excepting = true;
        } else {
            (excepting ? excepted : chosen).emplace_back(argument);
        }
    }
    const auto selection = marrowvale_selections::parse_selection(chosen);
    const auto exclusion = marrowvale_selections::parse_selection(excepted);
    if (!selection || !exclusion) {
        const std::string& message = selection ? exclusion.error() : selection.error();
        std::fprintf(stderr, "select_files: %s\n", message.c_str());
        return 2;
    }

    const marrowvale_selections::ArchiveLocation location =
        marrowvale_selections::locate_archive(std::nullopt);
    auto archive = marrowvale_dat::DatDatabase::open(location.path);
    if (!archive) {
        std::fprintf(stderr, "select_files: %s: %s\n", location.path.c_str(),
                     marrowvale_dat::error::message(archive.error()).c_str());
        return 1;
    }
    const marrowvale_selections::ResolvedSelection resolved =
        marrowvale_selections::resolve_selection(*selection, archive->files(), *exclusion);
    for (const marrowvale_dat::DatFileEntry& entry : resolved.entries) {
        std::printf("0x%08X\n", static_cast<unsigned>(entry.id));
    }
    for (const marrowvale_selections::UnmatchedElement& unmatched : resolved.unmatched) {
        std::fprintf(stderr, "select_files: %s\n", unmatched.message.c_str());
    }
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    return written && resolved.unmatched.empty() ? 0 : 1;
}
