// SPDX-License-Identifier: MIT
// Lists an archive's files in ascending id order, or only those of one type:
//
//   list_archive ARCHIVE [TYPE]      TYPE in hexadecimal, 09 for the motion tables
//
// One line per file (id, stored size, C when compressed), then the count.

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/error.hpp>

#include <cstdio>
#include <cstdlib>
#include <span>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: list_archive ARCHIVE [TYPE]\n", stderr);
        return 2;
    }
    auto archive = marrowvale_dat::DatDatabase::open(argv[1]);
    if (!archive) {
        std::fprintf(stderr, "list_archive: %s: %s\n", argv[1],
                     marrowvale_dat::error::message(archive.error()).c_str());
        return 1;
    }
    // Both views are spans into the index, sorted once when the archive was opened.
    const std::span<const marrowvale_dat::DatFileEntry> entries =
        argc == 3 ? archive->files().of_type(
                        static_cast<std::uint8_t>(std::strtoul(argv[2], nullptr, 16)))
                  : archive->files().entries();
    for (const marrowvale_dat::DatFileEntry& entry : entries) {
        std::printf("0x%08X %10u %s\n", static_cast<unsigned>(entry.id),
                    static_cast<unsigned>(entry.size), entry.is_compressed() ? "C" : "-");
    }
    std::printf("%zu files\n", entries.size());
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
