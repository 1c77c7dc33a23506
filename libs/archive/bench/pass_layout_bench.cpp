// SPDX-License-Identifier: MIT
// The pass over every file (DatDatabase::pass, as verify runs it) of a 16 MiB archive of small
// blocks, 4 and 8 bytes of data each, with every chain laid upwards, downwards or shuffled inside
// its own stretch of the archive: how the claims of the pass fare when blocks come in any order.
// Wall-clock time of one pass; `per_mib` is the seconds per MiB of archive, and `heap_peak` the
// most the pass held on the heap at once over the archive's size (its claims, and a window of
// 256 KiB, since no file's bytes are gathered). On the mapped path the time is the claims' and
// the chains' walk; on the positional path a block that does not follow the one before is one
// system call, which the claims cannot help. A program of its own, since it counts every
// allocation.

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_test_support/archive_writer.hpp>
#include <marrowvale_test_support/seeded_random.hpp>
#include <marrowvale_test_support/temp_path.hpp>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <numeric>
#include <string>
#include <vector>

namespace {

std::atomic<std::int64_t> heap_in_use{0};
std::atomic<std::int64_t> heap_peak{0};

void counted(void* at) {
    const auto size = static_cast<std::int64_t>(malloc_usable_size(at));
    const std::int64_t now = heap_in_use.fetch_add(size, std::memory_order_relaxed) + size;
    std::int64_t peak = heap_peak.load(std::memory_order_relaxed);
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

}  // namespace

void* operator new(std::size_t size) {
    void* at = std::malloc(size == 0 ? 1 : size);
    if (at == nullptr) throw std::bad_alloc();
    counted(at);
    return at;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    void* at = std::aligned_alloc(
        static_cast<std::size_t>(align),
        (size + static_cast<std::size_t>(align) - 1) & ~(static_cast<std::size_t>(align) - 1));
    if (at == nullptr) throw std::bad_alloc();
    counted(at);
    return at;
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* at) noexcept {
    if (at == nullptr) return;
    heap_in_use.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(at)),
                          std::memory_order_relaxed);
    std::free(at);
}
void operator delete[](void* at) noexcept { operator delete(at); }
void operator delete(void* at, std::size_t) noexcept { operator delete(at); }
void operator delete[](void* at, std::size_t) noexcept { operator delete(at); }
void operator delete(void* at, std::align_val_t) noexcept { operator delete(at); }
void operator delete[](void* at, std::align_val_t) noexcept { operator delete(at); }
void operator delete(void* at, std::size_t, std::align_val_t) noexcept { operator delete(at); }
void operator delete[](void* at, std::size_t, std::align_val_t) noexcept { operator delete(at); }

namespace marrowvale_bench {
namespace {

using marrowvale_dat::DatDatabase;
using marrowvale_dat::DatFileEntry;
using marrowvale_test_support::WrittenArchive;

// Interleaved: every block of every chain shuffled together, so that holders change block by
// block along the archive: what the spans of the claims cost at most.
enum class Order { Upward, Downward, Shuffled, Interleaved };

constexpr std::uint64_t ARCHIVE_BYTES = std::uint64_t{16} << 20;
constexpr std::uint32_t FILES = 16;

// Every chain's blocks moved inside the stretch the writer laid them in, upwards.
void lay_chains(WrittenArchive& archive, Order order) {
    const std::uint32_t block = archive.block_size;
    std::uint64_t seed = 0x1A70;
    for (marrowvale_test_support::WrittenFile& file : archive.files) {
        const std::vector<std::uint32_t> was = file.blocks;
        std::vector<std::uint32_t> slots = was;
        if (order == Order::Downward) std::ranges::reverse(slots);
        if (order == Order::Shuffled) {
            marrowvale_test_support::SeededRandom random(seed++);
            for (std::size_t i = slots.size(); i > 1; --i) {
                std::swap(slots[i - 1], slots[random.below(static_cast<std::uint32_t>(i))]);
            }
        }
        std::vector<std::uint8_t> data(was.size() * (block - 4));
        for (std::size_t i = 0; i < was.size(); ++i) {
            std::memcpy(data.data() + i * (block - 4), archive.bytes.data() + was[i] + 4,
                        block - 4);
        }
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const std::uint32_t next = i + 1 < slots.size() ? slots[i + 1] : 0;
            std::memcpy(archive.bytes.data() + slots[i], &next, 4);
            std::memcpy(archive.bytes.data() + slots[i] + 4, data.data() + i * (block - 4),
                        block - 4);
        }
        file.blocks = slots;
        DatFileEntry moved = file.entry;
        moved.offset = slots.front();
        for (std::size_t node = 0; node < archive.nodes.size(); ++node) {
            const auto& entries = archive.nodes[node].entries;
            for (std::uint32_t at = 0; at < entries.size(); ++at) {
                if (entries[at].id == moved.id) archive.set_node_entry(node, at, moved);
            }
        }
        file.entry = moved;
    }
}

const std::filesystem::path& layout_archive(std::uint32_t payload, Order order) {
    static marrowvale_test_support::TempDir directory;
    static std::map<std::pair<std::uint32_t, Order>, std::filesystem::path> written;
    auto [at, added] = written.try_emplace({payload, order});
    if (added) {
        const std::uint32_t block = payload + 4;
        // Whole blocks only, so that every block of a chain can go anywhere in its stretch.
        const std::uint64_t blocks_per_file = ARCHIVE_BYTES / FILES / block;
        const auto layout = order == Order::Interleaved
                                ? marrowvale_test_support::BlockLayout::Scattered
                                : marrowvale_test_support::BlockLayout::Contiguous;
        std::vector<marrowvale_test_support::FileSpec> files;
        for (std::uint32_t id = 1; id <= FILES; ++id) {
            files.push_back({.id = 0x0A000000 + id,
                             .bytes = std::vector<std::uint8_t>(blocks_per_file * payload,
                                                                static_cast<std::uint8_t>(id))});
        }
        WrittenArchive archive = marrowvale_test_support::write_archive(
            std::move(files), {.block_size = block, .layout = layout});
        if (order != Order::Interleaved) lay_chains(archive, order);
        at->second = directory.file("layout_" + std::to_string(payload) + "_" +
                                    std::to_string(static_cast<int>(order)) + ".dat");
        archive.write_to(at->second);
    }
    return at->second;
}

void pass_over_layout(benchmark::State& state, std::uint32_t payload, Order order,
                      marrowvale_dat::ReadPath read_path) {
    const std::filesystem::path& path = layout_archive(payload, order);
    auto database = DatDatabase::open(path, {.read_path = read_path});
    if (!database) {
        state.SkipWithError("cannot open the archive");
        return;
    }
    const std::vector<DatFileEntry> entries(database->files().begin(), database->files().end());
    const double length = static_cast<double>(std::filesystem::file_size(path));
    std::uint64_t read = 0;
    std::int64_t peak = 0;
    for (auto _ : state) {
        heap_peak.store(heap_in_use.load());
        const std::int64_t before = heap_in_use.load();
        const auto passed =
            database->pass(entries, [](const marrowvale_dat::PassFile&) {},
                           {.needs_bytes = [](const DatFileEntry&) { return false; }});
        peak = std::max(peak, heap_peak.load() - before);
        read = passed ? passed->read : 0;
    }
    state.counters["read"] = static_cast<double>(read);
    state.counters["per_mib"] =
        benchmark::Counter(length / (1 << 20), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
    state.counters["heap_peak"] = static_cast<double>(peak) / length;
}

void register_layouts() {
    const std::pair<const char*, Order> orders[] = {{"upward", Order::Upward},
                                                    {"downward", Order::Downward},
                                                    {"shuffled", Order::Shuffled},
                                                    {"interleaved", Order::Interleaved}};
    const std::pair<const char*, marrowvale_dat::ReadPath> paths[] = {
        {"mapped", marrowvale_dat::ReadPath::Mapped},
        {"positional", marrowvale_dat::ReadPath::Positional}};
    for (const auto& [path_name, read_path] : paths) {
        for (const std::uint32_t payload : {4u, 8u}) {
            for (const auto& [name, order] : orders) {
                benchmark::RegisterBenchmark(("BM_PassOverLayout/" + std::string(path_name) + "/" +
                                              std::to_string(payload) + "_byte_blocks/" + name)
                                                 .c_str(),
                                             [payload, order, read_path](benchmark::State& state) {
                                                 pass_over_layout(state, payload, order, read_path);
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
}

const int registered = (register_layouts(), 0);

}  // namespace
}  // namespace marrowvale_bench
