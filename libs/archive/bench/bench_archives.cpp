// SPDX-License-Identifier: MIT
#include "bench_archives.hpp"

#include <marrowvale_sample_archive/sample_archive.hpp>
#include <marrowvale_test_support/temp_path.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#ifndef MARROWVALE_BENCH_DIR
#error "MARROWVALE_BENCH_DIR names the directory that keeps the large archive"
#endif

namespace marrowvale_bench {

using marrowvale_sample_archive::DirectoryLayout;
using marrowvale_test_support::BlockLayout;

namespace {

constexpr std::uint32_t GATHERED_ID = 0x0600'0001;
constexpr std::uint32_t FILLER_COUNT = 200;
constexpr std::uint32_t FILLER_SIZE = 16 * 1024;

// Steps by 31 modulo 256, so the content depends only on size and salt: salt 7 gives 7, 38, 69,
// and index 9 wraps from 286 to 30.
std::vector<std::uint8_t> counting_bytes(std::size_t size, std::uint32_t salt) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + salt);
    return bytes;
}

// The gathered file is pushed first because its entry is taken back from the front of the
// archive's files. The 200 fillers of 16 KiB add 3200 KiB around it, each with its own salt.
GatherArchive write_gather_archive(const std::filesystem::path& path, BlockLayout layout) {
    std::vector<marrowvale_test_support::FileSpec> files;
    files.push_back({.id = GATHERED_ID, .bytes = counting_bytes(GATHERED_FILE_SIZE, 7)});
    for (std::uint32_t i = 0; i < FILLER_COUNT; ++i) {
        files.push_back({.id = 0x0500'0000 + i, .bytes = counting_bytes(FILLER_SIZE, i)});
    }
    const auto archive = marrowvale_test_support::write_archive(
        std::move(files), {.block_size = GATHERED_BLOCK_SIZE, .layout = layout});
    archive.write_to(path);
    return {path, archive.files.front().entry};
}

}  // namespace

namespace {

// An environment variable that is set and not empty wins, and its path is returned unchecked.
// Otherwise a file already present is reused on its name alone, so each layout needs its own file
// name, and a change to the count or seed takes effect only once the old file is gone.
std::filesystem::path find_or_write_large_archive(const char* variable, const char* file_name,
                                                  DirectoryLayout layout) {
    if (const char* chosen = std::getenv(variable); chosen && *chosen) {
        return std::filesystem::path(chosen);
    }
    const std::filesystem::path made = std::filesystem::path(MARROWVALE_BENCH_DIR) / file_name;
    if (!std::filesystem::exists(made)) {
        std::fprintf(stderr, "writing the large sample archive %s\n", made.c_str());
        auto written = marrowvale_sample_archive::write_sample_archive(
            made, {.file_count = LARGE_FILE_COUNT, .seed = 1, .layout = layout});
        if (!written) throw std::runtime_error(written.error());
    }
    return made;
}

}  // namespace

const std::filesystem::path& large_archive(DirectoryLayout layout) {
    static const std::filesystem::path compact = find_or_write_large_archive(
        "MARROWVALE_BENCH_ARCHIVE", "sample_100000.dat", DirectoryLayout::Compact);
    if (layout == DirectoryLayout::Compact) return compact;
    // Initialised on the first request for this layout, so a run that needs only the compact
    // archive never writes the scattered one.
    static const std::filesystem::path scattered =
        find_or_write_large_archive("MARROWVALE_BENCH_SCATTERED_ARCHIVE",
                                    "sample_100000_scattered.dat", DirectoryLayout::Scattered);
    return scattered;
}

const GatherArchive& gather_archive(BlockLayout layout) {
    // Declared before the archives so that it exists when they are written and outlasts them at
    // exit. The first call writes both, whichever layout it asks for.
    static const marrowvale_test_support::TempDir directory;
    static const GatherArchive contiguous =
        write_gather_archive(directory.file("contiguous.dat"), BlockLayout::Contiguous);
    static const GatherArchive scattered =
        write_gather_archive(directory.file("scattered.dat"), BlockLayout::Scattered);
    return layout == BlockLayout::Contiguous ? contiguous : scattered;
}

// Reads the file through once so that later timings find its pages in memory. The lock is held
// during the read, so a second caller waits and then finds the path freshly warmed.
void warm_page_cache(const std::filesystem::path& path) {
    using Clock = std::chrono::steady_clock;
    static std::mutex mutex;
    static std::map<std::filesystem::path, Clock::time_point> last_warmed;
    const std::lock_guard lock(mutex);
    const auto now = Clock::now();
    // A path warmed 19 seconds ago is skipped; at 20 seconds it is read again.
    if (auto found = last_warmed.find(path);
        found != last_warmed.end() && now - found->second < std::chrono::seconds(20)) {
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    // The last, partial read fails but still has a count, which keeps the loop going until a read
    // returns nothing: 2.5 MiB takes two full reads, a half and an empty one.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
    // The clock is read again so that the interval starts when the reading ends.
    last_warmed[path] = Clock::now();
}

}  // namespace marrowvale_bench
