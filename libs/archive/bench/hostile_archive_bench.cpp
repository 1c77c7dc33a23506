// SPDX-License-Identifier: MIT
// Archives made to cost work out of all proportion to their size (blocks of 4 bytes that supply no
// data; see marrowvale_test_support/hostile_archives.hpp), each opened on both read paths: how
// long the reader takes to refuse them, or to accept the one that is merely long. Beside them, a
// pass over every file of an archive whose entries share one long chain, with one budget for the
// whole pass (and, with MARROWVALE_BENCH_SLOW set, each file fetched on its own). CPU time of
// the thread, system time included: the figure is the time one open (or pass) takes.

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_test_support/hostile_archives.hpp>
#include <marrowvale_test_support/temp_path.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#if __has_include(<marrowvale_dat/block_budget.hpp>)
#define MARROWVALE_BENCH_HAS_BUDGET 1
#endif

namespace marrowvale_bench {

namespace {

using marrowvale_dat::DatDatabase;
using marrowvale_dat::ReadPath;
using marrowvale_test_support::WrittenArchive;

using Maker = WrittenArchive (*)(std::uint32_t);

WrittenArchive shuffled_chain(std::uint32_t length) {
    return marrowvale_test_support::root_through_shuffled_chain(length);
}

const std::map<std::string, Maker>& makers() {
    static const std::map<std::string, Maker> all = {
        {"self_looping_root", marrowvale_test_support::self_looping_root},
        {"nodes_sharing_one_chain", marrowvale_test_support::nodes_sharing_one_chain},
        {"files_sharing_one_chain", marrowvale_test_support::files_sharing_one_chain},
        {"root_through_shuffled_chain", shuffled_chain},
    };
    return all;
}

// Each archive written once per process, into a directory removed at exit.
const std::filesystem::path& hostile_archive(const std::string& kind, std::uint32_t length) {
    static marrowvale_test_support::TempDir directory;
    static std::map<std::pair<std::string, std::uint32_t>, std::filesystem::path> written;
    static std::mutex guard;
    const std::lock_guard lock(guard);
    auto [at, added] = written.try_emplace({kind, length});
    if (added) {
        at->second = directory.file(kind + "_" + std::to_string(length) + ".dat");
        makers().at(kind)(length).write_to(at->second);
    }
    return at->second;
}

void open_hostile(benchmark::State& state, std::string kind, std::uint32_t length,
                  ReadPath read_path) {
    const auto& path = hostile_archive(kind, length);
    std::string outcome;
    for (auto _ : state) {
        auto database = DatDatabase::open(path, {.read_path = read_path});
        outcome = database ? "opened" : marrowvale_dat::error::debug_string(database.error());
        benchmark::DoNotOptimize(outcome.data());
    }
    state.SetLabel(outcome.substr(0, 100));
}

// Times passes over every file of the archive whose entries share one long chain. Each pass
// starts with `start_pass(database)`, which gives the fetch of one file for that pass.
template <class StartPass>
void time_pass(benchmark::State& state, std::uint32_t length, StartPass start_pass) {
    // On the mapped path, as the pass figures in docs/benchmarks.md were measured.
    auto database = DatDatabase::open(hostile_archive("files_sharing_one_chain", length),
                                      {.read_path = ReadPath::Mapped});
    if (!database) {
        state.SkipWithError("cannot open the archive");
        return;
    }
    std::uint64_t failed = 0;
    for (auto _ : state) {
        failed = 0;
        auto fetch = start_pass(*database);
        for (const auto& entry : database->files()) failed += !fetch(entry.id);
    }
    state.counters["files"] = static_cast<double>(database->files().size());
    state.counters["failed"] = static_cast<double>(failed);
}

// Every file fetched on its own, each fetch bounded by its own chain alone.
void pass_one_by_one(benchmark::State& state, std::uint32_t length) {
    time_pass(state, length, [](const DatDatabase& database) {
        return [&database](std::uint32_t id) { return database.get_file(id).has_value(); };
    });
}

#ifdef MARROWVALE_BENCH_HAS_BUDGET
// The same pass with one budget of blocks for all the files.
void pass_with_one_budget(benchmark::State& state, std::uint32_t length) {
    time_pass(state, length, [](const DatDatabase& database) {
        return [&database, budget = database.whole_pass_budget()](std::uint32_t id) mutable {
            return database.get_file(id, budget).has_value();
        };
    });
}
#endif

constexpr std::uint32_t KIB = 1024;
constexpr std::uint32_t MIB = 1024 * KIB;

std::string size_name(std::uint32_t length) {
    return length >= MIB ? std::to_string(length / MIB) + "MiB"
                         : std::to_string(length / KIB) + "KiB";
}

constexpr std::pair<const char*, ReadPath> READ_PATHS[] = {{"mapped", ReadPath::Mapped},
                                                          {"positional", ReadPath::Positional}};

void register_open(const std::string& kind, std::uint32_t length) {
    for (const auto& [path_name, read_path] : READ_PATHS) {
        const std::string name = "hostile_open/" + kind + "/" + size_name(length) + "/" + path_name;
        benchmark::RegisterBenchmark(name.c_str(), open_hostile, kind, length, read_path)
            ->Unit(benchmark::kMillisecond);
    }
}

// The cases that take seconds (the long chain at 64 MiB, every file fetched on its own) only
// when MARROWVALE_BENCH_SLOW is set: scripts/bench.sh runs every benchmark nine times.
const bool registered = [] {
    const bool slow = std::getenv("MARROWVALE_BENCH_SLOW") != nullptr;
    for (const std::uint32_t length : {1 * MIB, 64 * MIB}) {
        register_open("self_looping_root", length);
        register_open("nodes_sharing_one_chain", length);
        if (length <= MIB || slow) register_open("root_through_shuffled_chain", length);
    }
    if (slow) {
        for (const std::uint32_t length : {256 * KIB, 1 * MIB}) {
            benchmark::RegisterBenchmark(("hostile_pass/one_by_one/" + size_name(length)).c_str(),
                                         pass_one_by_one, length)
                    ->Unit(benchmark::kMillisecond);
        }
    }
#ifdef MARROWVALE_BENCH_HAS_BUDGET
    for (const std::uint32_t length : {1 * MIB, 64 * MIB}) {
        benchmark::RegisterBenchmark(("hostile_pass/one_budget/" + size_name(length)).c_str(),
                                     pass_with_one_budget, length)
            ->Unit(benchmark::kMillisecond);
    }
#endif
    return true;
}();

}  // namespace

}  // namespace marrowvale_bench
