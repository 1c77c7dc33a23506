// SPDX-License-Identifier: MIT
// MotionTable::read beside a skim of the same bytes on tables whose keys a hash map can trip on,
// and the heap a large table holds beside its size in the file.
//
// The flooding keys are multiples of the bucket count that a node-based map with the identity
// hash picks when it is sized for them: there every key falls into one bucket and each insertion
// walks all the keys before it. The stride keys differ only in their high 16 bits, as stance keys
// do. A table's maps must parse these as fast as any other keys.

#include "motion_table_skim.hpp"

#include <marrowvale_dat/byte_cursor.hpp>
#include <marrowvale_dat/file_type/motion_table.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace marrowvale_bench {

namespace {

using marrowvale_dat::ByteCursor;
using marrowvale_dat::file_type::motion_table::MotionData;
using marrowvale_dat::file_type::motion_table::MotionTable;
using marrowvale_test_support::MotionTableBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t FLOOD_KEYS = 63'000;  // the most multiples of their bucket count in 32 bits

std::uint32_t flooding_stride() {
    std::unordered_map<std::uint32_t, MotionData> sized;
    sized.reserve(FLOOD_KEYS);
    return static_cast<std::uint32_t>(sized.bucket_count());
}

// A map of `count` records without animations or vectors (8 bytes each), keys i * stride.
MotionTableBytes& keyed_map(MotionTableBytes& out, std::uint32_t count, std::uint32_t stride) {
    out.map_count(count);
    for (std::uint32_t i = 0; i < count; ++i) out.u32(i * stride).record_header(0, 0, 0);
    return out;
}

Bytes cycles_table(std::uint32_t count, std::uint32_t stride) {
    MotionTableBytes out;
    out.u32(0x0900'0001).u32(0x8000'003D).count(0);
    keyed_map(out, count, stride).map_count(0).count(0);
    return out.bytes();
}

// Four link groups of flooding keys, under outer keys that flood as well.
Bytes flooding_link_groups() {
    const std::uint32_t stride = flooding_stride();
    MotionTableBytes out;
    out.u32(0x0900'0001).u32(0x8000'003D).count(0).map_count(0).map_count(0).count(4);
    for (std::uint32_t group = 0; group < 4; ++group) {
        keyed_map(out.u32(group * stride), FLOOD_KEYS, stride);
    }
    return out.bytes();
}

// Two million of the smallest records, where a map's own cost per entry shows most, and two
// million of the commonest, with one animation each: the memory figures.
Bytes two_million_cycles() { return cycles_table(2'000'000, 1); }

Bytes two_million_one_anim_cycles() {
    constexpr std::uint32_t COUNT = 2'000'000;
    const MotionData record{.anims = {{0x0300'0001, 0, 29, 30.0f}}};
    MotionTableBytes out;
    out.u32(0x0900'0001).u32(0x8000'003D).count(0).map_count(COUNT);
    for (std::uint32_t i = 0; i < COUNT; ++i) out.entry(i, record);
    out.map_count(0).count(0);
    return out.bytes();
}

struct Shape {
    const char* name;
    std::function<Bytes()> make;
};

const Shape SHAPES[] = {
    {"flooding_keys", [] { return cycles_table(FLOOD_KEYS, flooding_stride()); }},
    {"stride_65536_keys", [] { return cycles_table(FLOOD_KEYS, 0x1'0000); }},
    {"flooding_link_groups", flooding_link_groups},
    {"two_million_cycles", two_million_cycles},
    {"two_million_one_anim_cycles", two_million_one_anim_cycles},
};

const Bytes& bytes_of(const Shape& shape) {
    static std::unordered_map<std::string, Bytes> made;
    auto [at, inserted] = made.try_emplace(shape.name);
    if (inserted) at->second = shape.make();
    return at->second;
}

std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void read_shape(benchmark::State& state, const Shape& shape) {
    const Bytes& bytes = bytes_of(shape);
    {
        // The heap the parsed table holds, once, outside the timing.
        ByteCursor cursor(bytes);
        const std::size_t before = heap_in_use();
        const auto table = MotionTable::read(cursor);
        if (!table) {
            state.SkipWithError("the table does not read");
            return;
        }
        const auto held = static_cast<double>(heap_in_use() - before);
        state.counters["heap_per_table_byte"] = held / static_cast<double>(bytes.size());
        state.counters["table_bytes"] = static_cast<double>(bytes.size());
    }
    for (auto _ : state) {
        ByteCursor cursor(bytes);
        auto table = MotionTable::read(cursor);
        benchmark::DoNotOptimize(table->cycles.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void skim_shape(benchmark::State& state, const Shape& shape) {
    const Bytes& bytes = bytes_of(shape);
    for (auto _ : state) {
        Bytes copy(bytes);
        auto sum = skim_motion_table(copy);
        if (!sum) {
            state.SkipWithError("the table is cut short");
            break;
        }
        benchmark::DoNotOptimize(*sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

const bool registered = [] {
    for (const Shape& shape : SHAPES) {
        benchmark::RegisterBenchmark((std::string("motion_table/read/") + shape.name).c_str(),
                                     read_shape, std::cref(shape));
        benchmark::RegisterBenchmark((std::string("motion_table/skim/") + shape.name).c_str(),
                                     skim_shape, std::cref(shape));
    }
    return true;
}();

}  // namespace

}  // namespace marrowvale_bench
