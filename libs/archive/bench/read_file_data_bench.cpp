// SPDX-License-Identifier: MIT
// read_file_data of a 200 KiB file, contiguous and scattered blocks, on both read paths, beside
// the same chain gathered straight out of a mapping into a buffer made beforehand.

#include "bench_archives.hpp"
#include "mapped_file.hpp"

#include <marrowvale_dat/dat_database.hpp>

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace marrowvale_bench {

namespace {

using marrowvale_dat::DatDatabase;
using marrowvale_dat::ReadPath;
using marrowvale_test_support::BlockLayout;

// The archive and the open database are made before the loop, so neither is timed. Each
// iteration's result lives only for that iteration, so freeing its bytes counts towards the time,
// which mapping_gather avoids by reusing one buffer.
void read_file_data(benchmark::State& state, BlockLayout layout, ReadPath read_path) {
    const GatherArchive& archive = gather_archive(layout);
    auto database = DatDatabase::open(archive.path, {.read_path = read_path});
    if (!database) {
        state.SkipWithError("cannot open the archive");
        return;
    }
    for (auto _ : state) {
        auto data = database->read_file_data(archive.entry.offset, archive.entry.size);
        if (!data) {
            // SkipWithError only marks the run as failed; the loop has to be left by hand, before
            // data is dereferenced below.
            state.SkipWithError("read_file_data failed");
            break;
        }
        benchmark::DoNotOptimize(data->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archive.entry.size));
}

void mapping_gather(benchmark::State& state, BlockLayout layout) {
    const GatherArchive& archive = gather_archive(layout);
    const MappedFile file(archive.path);
    std::vector<std::uint8_t> out(archive.entry.size);
    // The yardstick must gather what the library gathers.
    auto database = DatDatabase::open(archive.path);
    const bool gathered =
        gather_chain_mapped(file.bytes(), GATHERED_BLOCK_SIZE, archive.entry.offset, out);
    // The order of the tests matters: database is dereferenced only once it is known to be open. A
    // read that failed holds no bytes and so compares unequal to out, which ends the run here too.
    if (!database || !gathered ||
        database->read_file_data(archive.entry.offset, archive.entry.size) != out) {
        state.SkipWithError("the mapping gather does not give the file's bytes");
        return;
    }
    for (auto _ : state) {
        if (!gather_chain_mapped(file.bytes(), GATHERED_BLOCK_SIZE, archive.entry.offset, out)) {
            state.SkipWithError("the chain leaves the file");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        // Each iteration writes the same bytes to the same buffer; the clobber makes the compiler
        // treat them as read, so it cannot drop the stores.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archive.entry.size));
}

// The initialiser runs the lambda during static initialisation, which registers the benchmarks
// ahead of main. Two layouts times three readers gives six, with names such as
// read_file_data/mapped/contiguous.
const bool registered = [] {
    for (const auto& [layout, name] : {std::pair{BlockLayout::Contiguous, "contiguous"},
                                       std::pair{BlockLayout::Scattered, "scattered"}}) {
        const std::string suffix = std::string("/") + name;
        benchmark::RegisterBenchmark(("read_file_data/mapped" + suffix).c_str(), read_file_data,
                                     layout, ReadPath::Mapped);
        benchmark::RegisterBenchmark(("read_file_data/positional" + suffix).c_str(),
                                     read_file_data, layout, ReadPath::Positional);
        benchmark::RegisterBenchmark(("read_file_data/mapping_gather" + suffix).c_str(),
                                     mapping_gather, layout);
    }
    return true;
}();

}  // namespace

}  // namespace marrowvale_bench
