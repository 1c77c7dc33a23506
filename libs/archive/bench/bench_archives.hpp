// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_sample_archive/sample_archive.hpp>
#include <marrowvale_test_support/archive_writer.hpp>

#include <cstdint>
#include <filesystem>

namespace marrowvale_bench {

// The archives the benchmarks read. Small ones are written to a temporary directory on first use;
// the large one is made once and kept beside the build.

// Files in the large archives, and the path of one: MARROWVALE_BENCH_ARCHIVE (the compact layout)
// or MARROWVALE_BENCH_SCATTERED_ARCHIVE when set, else a file in the build directory, written with
// the sample generator when missing (a minute or so).
inline constexpr std::uint32_t LARGE_FILE_COUNT = 100'000;
const std::filesystem::path& large_archive(
    marrowvale_sample_archive::DirectoryLayout layout =
        marrowvale_sample_archive::DirectoryLayout::Compact);

// An archive with one 200 KiB stored file in blocks of 1024 bytes, among smaller files so that
// scattered blocks jump across a few megabytes.
inline constexpr std::uint32_t GATHERED_FILE_SIZE = 200 * 1024;
inline constexpr std::uint32_t GATHERED_BLOCK_SIZE = 1024;
struct GatherArchive {
    std::filesystem::path path;
    marrowvale_dat::DatFileEntry entry;
};
const GatherArchive& gather_archive(marrowvale_test_support::BlockLayout layout);

// Reads the file through so that its pages are in the page cache; skipped when this process did so
// less than twenty seconds ago (the machine drops pages left unused for about a minute).
void warm_page_cache(const std::filesystem::path& path);

}  // namespace marrowvale_bench
