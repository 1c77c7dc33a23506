// SPDX-License-Identifier: MIT
// FileReader over one 30 MiB stored file in blocks of 1024: 4 KiB read at a random offset once
// the chain has been walked, and the first walk itself (open, then the last 4 KiB), for blocks
// laid one after the other and scattered, on both read paths.

#include <marrowvale_dat/file_reader.hpp>
#include <marrowvale_test_support/archive_writer.hpp>
#include <marrowvale_test_support/seeded_random.hpp>
#include <marrowvale_test_support/temp_path.hpp>

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace marrowvale_bench {

namespace {

using marrowvale_dat::DatDatabase;
using marrowvale_dat::ReadPath;
using marrowvale_test_support::BlockLayout;

constexpr std::uint32_t LONG_FILE_ID = 0x0600'0001;
// This is 31,457,280 bytes. A block of 1024 holds 1020 bytes of data after its next-block word, so
// the chain is 30,841 blocks long.
constexpr std::size_t LONG_FILE_SIZE = 30 << 20;
// At 1020 data bytes a block, one read touches five blocks, or six when it starts in the last few
// bytes of a block.
constexpr std::size_t RANGE = 4096;

// The first call writes both archives, whichever layout it asks for; later calls only choose a
// path. `directory` is declared first because both paths are made from it, and statics are
// destroyed in reverse order, so it goes last.
const std::filesystem::path& long_file_archive(BlockLayout layout) {
    static const marrowvale_test_support::TempDir directory;
    const auto write = [](const std::filesystem::path& path, BlockLayout how) {
        marrowvale_test_support::write_archive(
            {{.id = LONG_FILE_ID,
              .bytes = marrowvale_test_support::random_bytes(LONG_FILE_SIZE, 1)}},
            {.block_size = 1024, .layout = how})
            .write_to(path);
        return path;
    };
    static const std::filesystem::path contiguous =
        write(directory.file("contiguous.dat"), BlockLayout::Contiguous);
    static const std::filesystem::path scattered =
        write(directory.file("scattered.dat"), BlockLayout::Scattered);
    return layout == BlockLayout::Contiguous ? contiguous : scattered;
}

void random_range(benchmark::State& state, BlockLayout layout, ReadPath read_path) {
    auto database = DatDatabase::open(long_file_archive(layout), {.read_path = read_path});
    if (!database) {
        state.SkipWithError("cannot open the archive");
        return;
    }
    auto reader = database->open_file(LONG_FILE_ID);
    // Made once outside the timed loop, so no read pays for allocating its buffer.
    std::vector<std::uint8_t> out(RANGE);
    // The first walk of the chain, which every later read then goes without.
    if (!reader || !reader->read_at(LONG_FILE_SIZE - RANGE, out)) {
        state.SkipWithError("cannot read the file");
        return;
    }
    // The fixed seed gives each layout and read path the same sequence of offsets, which keeps
    // their figures comparable.
    std::mt19937_64 random(7);
    for (auto _ : state) {
        // The largest offset is 31,453,183, so a read ends at least one byte before the end of the
        // file. Offsets are not aligned to blocks.
        const std::uint64_t offset = random() % (LONG_FILE_SIZE - RANGE);
        if (!reader->read_at(offset, out)) {
            state.SkipWithError("read_at failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(RANGE));
}

// A new reader in each iteration makes the walk start over, and asking for the last 4 KiB makes it
// cover the whole chain. The database is opened once, outside the timing, but the cost of
// `open_file` is included.
void first_walk(benchmark::State& state, BlockLayout layout, ReadPath read_path) {
    auto database = DatDatabase::open(long_file_archive(layout), {.read_path = read_path});
    if (!database) {
        state.SkipWithError("cannot open the archive");
        return;
    }
    std::vector<std::uint8_t> out(RANGE);
    for (auto _ : state) {
        auto reader = database->open_file(LONG_FILE_ID);
        if (!reader || !reader->read_at(LONG_FILE_SIZE - RANGE, out)) {
            state.SkipWithError("cannot read the file");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

// Initialising this constant registers the benchmarks before main runs them: two for each pair of
// layout and read path, eight in all, with names such as file_reader_random_4k/mapped/contiguous.
const bool registered = [] {
    for (const auto& [layout, layout_name] : {std::pair{BlockLayout::Contiguous, "contiguous"},
                                              std::pair{BlockLayout::Scattered, "scattered"}}) {
        for (const auto& [path, path_name] : {std::pair{ReadPath::Mapped, "mapped"},
                                              std::pair{ReadPath::Positional, "positional"}}) {
            const std::string suffix = std::string("/") + path_name + "/" + layout_name;
            benchmark::RegisterBenchmark(("file_reader_random_4k" + suffix).c_str(), random_range,
                                         layout, path);
            benchmark::RegisterBenchmark(("file_reader_first_walk" + suffix).c_str(), first_walk,
                                         layout, path)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace

}  // namespace marrowvale_bench
