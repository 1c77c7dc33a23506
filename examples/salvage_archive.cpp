// SPDX-License-Identifier: MIT
// Opens an archive whose directory may be damaged: first as a whole, which fails at the first
// node it cannot walk, then in salvage mode, which keeps every file the sound nodes reach and
// tells each part it lost:
//
//   salvage_archive ARCHIVE
//
// Fails only when even the header cannot be read.

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/directory_loss.hpp>
#include <marrowvale_dat/error.hpp>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: salvage_archive ARCHIVE\n", stderr);
        return 2;
    }
    const char* path = argv[1];
    if (auto whole = marrowvale_dat::DatDatabase::open(path)) {
        std::printf("sound: %zu files\n", whole->files().size());
        return 0;
    } else {
        std::printf("open: %s\n", marrowvale_dat::error::message(whole.error()).c_str());
    }

    auto salvaged = marrowvale_dat::DatDatabase::open(path, {.salvage = true});
    if (!salvaged) {
        std::printf("salvage: %s\n", marrowvale_dat::error::message(salvaged.error()).c_str());
        return 1;
    }
    for (const marrowvale_dat::DirectoryLoss& loss : salvaged->losses()) {
        std::printf("lost: %s\n", marrowvale_dat::error::loss_message(loss).c_str());
    }
    if (salvaged->may_hold_older_entries()) {
        std::printf("note: %.*s\n",
                    static_cast<int>(marrowvale_dat::error::older_entries_caveat().size()),
                    marrowvale_dat::error::older_entries_caveat().data());
    }
    std::printf("salvaged: %zu files\n", salvaged->files().size());
    return 0;
}
