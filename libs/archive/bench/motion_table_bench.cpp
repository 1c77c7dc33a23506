// SPDX-License-Identifier: MIT
// MotionTable::read of the sample table beside a pass over the same bytes that builds nothing,
// and the whole report of that table beside reading it.

#include "bench_inputs.hpp"
#include "motion_table_skim.hpp"

#include <marrowvale_dat/byte_cursor.hpp>
#include <marrowvale_dat/file_type/motion_table.hpp>
#include <motion_table_report/line_sink.hpp>
#include <motion_table_report/report.hpp>

#include <benchmark/benchmark.h>

namespace marrowvale_bench {

namespace {

using marrowvale_dat::ByteCursor;
using marrowvale_dat::file_type::motion_table::MotionTable;

const std::vector<std::uint8_t>& table_bytes() {
    static const std::vector<std::uint8_t> bytes = sample_table_bytes();
    return bytes;
}

// The cursor owns its bytes, so each read starts from a copy, as the inspection hands the fetched
// bytes over.
void motion_table_read(benchmark::State& state) {
    const auto& bytes = table_bytes();
    for (auto _ : state) {
        ByteCursor cursor(bytes);
        auto table = MotionTable::read(cursor);
        if (!table) {
            state.SkipWithError("the sample table does not read");
            break;
        }
        benchmark::DoNotOptimize(table->cycles.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void motion_table_skim(benchmark::State& state) {
    const auto& bytes = table_bytes();
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(bytes);
        auto sum = skim_motion_table(copy);
        if (!sum) {
            state.SkipWithError("the sample table is cut short");
            break;
        }
        benchmark::DoNotOptimize(*sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void motion_table_report(benchmark::State& state) {
    ByteCursor cursor(table_bytes());
    const auto table = MotionTable::read(cursor);
    if (!table) {
        state.SkipWithError("the sample table does not read");
        return;
    }
    std::size_t length = 0;
    for (auto _ : state) {
        motion_table_report::StringSink sink;
        motion_table_report::write_report(*table, sink);
        length = sink.text().size();
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(length));
    state.counters["report_bytes"] = static_cast<double>(length);
}

const bool registered = [] {
    benchmark::RegisterBenchmark("motion_table/read", motion_table_read);
    benchmark::RegisterBenchmark("motion_table/skim", motion_table_skim);
    benchmark::RegisterBenchmark("motion_table/report", motion_table_report);
    return true;
}();

}  // namespace

}  // namespace marrowvale_bench
