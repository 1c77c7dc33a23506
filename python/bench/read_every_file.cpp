// SPDX-License-Identifier: MIT
// The baseline of the Python package's read benchmark: the loop `for entry in archive:
// archive.read(entry.id)` written over the library in C++, timed as the Python one is (CPU of
// the whole process during the loop, from getrusage).
//
//   read_every_file ARCHIVE [ROUNDS]
//
// Prints one line per round: "cpu SECONDS wall SECONDS files N bytes N".

#include <marrowvale_dat/dat_database.hpp>

#include <fmt/format.h>

#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <span>
#include <string_view>

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: read_every_file ARCHIVE [ROUNDS]\n", stderr);
        return 2;
    }
    int rounds = 5;
    if (argc > 2) {
        const std::string_view text = argv[2];
        std::from_chars(text.data(), text.data() + text.size(), rounds);
    }
    auto database = marrowvale_dat::DatDatabase::open(argv[1]);
    if (!database) {
        fmt::print(stderr, "{}\n", marrowvale_dat::error::message(database.error()));
        return 1;
    }
    // Ascending ids, as the Python loop reads them.
    const std::span<const marrowvale_dat::DatFileEntry> entries = database->files().entries();

    for (int round = 0; round < rounds; ++round) {
        const double cpu_before = cpu_seconds();
        const auto wall_before = std::chrono::steady_clock::now();
        std::uint64_t bytes = 0;
        for (const marrowvale_dat::DatFileEntry& entry : entries) {
            const auto file = database->get_file(entry.id);
            if (!file) {
                fmt::print(stderr, "{}\n", marrowvale_dat::error::message(file.error()));
                return 1;
            }
            bytes += file->size();
        }
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_before;
        fmt::print("cpu {:.4f} wall {:.4f} files {} bytes {}\n", cpu_seconds() - cpu_before,
                   wall.count(), entries.size(), bytes);
    }
    return 0;
}
