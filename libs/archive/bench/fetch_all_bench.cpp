// SPDX-License-Identifier: MIT
// get_file for every id of the large archive from one thread and from two threads sharing one
// DatDatabase, each thread taking every other id; and the same pass with one block budget that
// the threads share, as a tool's pass over every file takes it. Wall-clock time: the figure is
// files per second of the whole pass, so two threads' figure over one thread's is the scaling.

#include "bench_archives.hpp"

#include <marrowvale_dat/dat_database.hpp>

#include <benchmark/benchmark.h>

#include <time.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace marrowvale_bench {

namespace {

using marrowvale_dat::DatDatabase;
using marrowvale_dat::ReadPath;

struct Fetched {
    std::uint64_t bytes = 0;
    double cpu_seconds = 0;  // of the thread that fetched
    bool ok = true;
};

double thread_cpu_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Each fetch bounded by its own chain alone when `budget` is null, else by the shared budget.
Fetched fetch_share(const DatDatabase& database, const std::vector<std::uint32_t>& ids,
                    std::size_t first, std::size_t step, marrowvale_dat::BlockBudget* budget) {
    Fetched fetched;
    const double cpu_start = thread_cpu_seconds();
    for (std::size_t i = first; i < ids.size(); i += step) {
        auto bytes = budget != nullptr ? database.get_file(ids[i], *budget)
                                       : database.get_file(ids[i]);
        if (!bytes) {
            fetched.ok = false;
            break;
        }
        fetched.bytes += bytes->size();
        benchmark::DoNotOptimize(bytes->data());
    }
    fetched.cpu_seconds = thread_cpu_seconds() - cpu_start;
    return fetched;
}

void fetch_all(benchmark::State& state, ReadPath read_path, bool one_budget) {
    const auto threads = static_cast<std::size_t>(state.range(0));
    const auto& path = large_archive();
    warm_page_cache(path);
    auto database = DatDatabase::open(path, {.read_path = read_path});
    if (!database) {
        state.SkipWithError("cannot open the archive");
        return;
    }
    std::vector<std::uint32_t> ids;
    ids.reserve(database->files().size());
    for (const auto& entry : database->files()) ids.push_back(entry.id);

    std::uint64_t bytes_per_pass = 0;
    double worker_cpu_seconds = 0;
    for (auto _ : state) {
        std::vector<Fetched> results(threads);
        marrowvale_dat::BlockBudget budget = database->whole_pass_budget();
        {
            std::vector<std::jthread> workers;
            for (std::size_t t = 0; t < threads; ++t) {
                workers.emplace_back(
                    [&, t] {
                        results[t] = fetch_share(*database, ids, t, threads,
                                                 one_budget ? &budget : nullptr);
                    });
            }
        }
        bytes_per_pass = 0;
        bool ok = true;
        for (const Fetched& result : results) {
            ok = ok && result.ok;
            bytes_per_pass += result.bytes;
            worker_cpu_seconds += result.cpu_seconds;
        }
        if (!ok) {
            state.SkipWithError("a fetch failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes_per_pass));
    // The workers' CPU time per pass, all threads together: when it stays level from one thread
    // to two, the fetches share nothing that serialises them, whatever the wall clock says on a
    // busy machine.
    state.counters["cpu_per_pass"] = benchmark::Counter(worker_cpu_seconds,
                                                        benchmark::Counter::kAvgIterations);
}

const bool registered = [] {
    for (const auto& [read_path, name] : {std::pair{ReadPath::Mapped, "mapped"},
                                          std::pair{ReadPath::Positional, "positional"}}) {
        for (const bool one_budget : {false, true}) {
            const std::string full_name =
                std::string("fetch_all/") + name + (one_budget ? "_one_budget" : "");
            benchmark::RegisterBenchmark(full_name.c_str(), fetch_all, read_path, one_budget)
                ->ArgName("threads")
                ->Arg(1)
                ->Arg(2)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace

}  // namespace marrowvale_bench
