// SPDX-License-Identifier: MIT
// DatDatabase::open on the large archive, on both read paths, beside the bare directory walk:
// open, map, gather every node's 1716 bytes from the mapping, unmap, with no entry parsed and no
// index built; and the same walk with one preadv per block.

#include "bench_archives.hpp"
#include "mapped_file.hpp"
#ifdef MARROWVALE_BENCH_URING
#include "uring_walk.hpp"
#endif

#include <marrowvale_dat/dat_database.hpp>

#include <benchmark/benchmark.h>

#include <exception>
#include <string>
#include <utility>

namespace marrowvale_bench {

namespace {

using marrowvale_dat::DatDatabase;
using marrowvale_dat::ReadPath;
using marrowvale_sample_archive::DirectoryLayout;

void open_archive(benchmark::State& state, DirectoryLayout layout, ReadPath read_path) {
    const auto& path = large_archive(layout);
    warm_page_cache(path);
    std::size_t files = 0;
    for (auto _ : state) {
        auto database = DatDatabase::open(path, {.read_path = read_path});
        if (!database) {
            state.SkipWithError("cannot open the archive");
            break;
        }
        files = database->files().size();
        benchmark::DoNotOptimize(files);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files));
    state.counters["files"] = static_cast<double>(files);
}

// Times `walk` (a bare directory walk giving a WalkResult) once per iteration.
template <class Walk>
void time_walk(benchmark::State& state, Walk walk) {
    WalkResult walked;
    try {
        for (auto _ : state) {
            walked = walk();
            if (!walked.ok) {
                state.SkipWithError("the directory leaves the file");
                break;
            }
            benchmark::DoNotOptimize(walked);
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(walked.entries));
    state.counters["files"] = static_cast<double>(walked.entries);
    state.counters["nodes"] = static_cast<double>(walked.nodes);
}

// The walk through a mapping made per iteration, optionally told to fault one page at a time.
void node_walk(benchmark::State& state, DirectoryLayout layout, bool random_access) {
    const auto& path = large_archive(layout);
    warm_page_cache(path);
    time_walk(state, [&] {
        const MappedFile file(path, random_access);
        return walk_directory_mapped(file.bytes());
    });
}

// The same walk with one preadv per block: the goal for open() is half of this.
void node_walk_preadv(benchmark::State& state, DirectoryLayout layout) {
    const auto& path = large_archive(layout);
    warm_page_cache(path);
    time_walk(state, [&] { return walk_directory_preadv(path); });
}

#ifdef MARROWVALE_BENCH_URING
// The same walk with its reads batched through io_uring, a group of nodes per submission.
void node_walk_uring(benchmark::State& state, DirectoryLayout layout) {
    const auto& path = large_archive(layout);
    warm_page_cache(path);
    time_walk(state, [&] { return walk_directory_uring(path); });
}
#endif

// The walk alone over a mapping made once: how much of the node walk is the kernel mapping the
// file's pages and tearing them down again.
void node_walk_mapped_once(benchmark::State& state) {
    const auto& path = large_archive();
    warm_page_cache(path);
    try {
        const MappedFile file(path);
        time_walk(state, [&] { return walk_directory_mapped(file.bytes()); });
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
}

const bool registered = [] {
    for (const auto& [name, layout] : {std::pair{"", DirectoryLayout::Compact},
                                       std::pair{"scattered/", DirectoryLayout::Scattered}}) {
        const std::string prefix = std::string("open/") + name;
        benchmark::RegisterBenchmark((prefix + "mapped").c_str(), open_archive, layout,
                                     ReadPath::Mapped);
        benchmark::RegisterBenchmark((prefix + "positional").c_str(), open_archive, layout,
                                     ReadPath::Positional);
        benchmark::RegisterBenchmark((prefix + "node_walk").c_str(), node_walk, layout, false);
        benchmark::RegisterBenchmark((prefix + "node_walk_random").c_str(), node_walk, layout,
                                     true);
        benchmark::RegisterBenchmark((prefix + "node_walk_preadv").c_str(), node_walk_preadv,
                                     layout);
#ifdef MARROWVALE_BENCH_URING
        benchmark::RegisterBenchmark((prefix + "node_walk_uring").c_str(), node_walk_uring,
                                     layout);
#endif
    }
    benchmark::RegisterBenchmark("open/node_walk_mapped_once", node_walk_mapped_once);
    return true;
}();

}  // namespace

}  // namespace marrowvale_bench
