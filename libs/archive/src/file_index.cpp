// SPDX-License-Identifier: MIT
#include <marrowvale_dat/file_index.hpp>

#include "detail/entry_chunks.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace marrowvale_dat {

namespace {

// Sorts keys by their high 32 bits, keeping the order of keys with equal high bits: three passes
// of a least-significant-digit radix sort, 11 bits each. A hundred thousand keys sort several
// times faster this way than with a comparison sort, and opening an archive is mostly this and
// the reads. A pass whose digit is the same for every key moves nothing and is skipped.
void sort_by_high_word(std::span<std::uint64_t> keys) {
    constexpr unsigned DIGIT_BITS = 11;
    constexpr std::size_t BUCKETS = std::size_t{1} << DIGIT_BITS;
    constexpr unsigned PASSES = 3;
    const auto digit = [](std::uint64_t key, unsigned pass) {
        return static_cast<std::size_t>(key >> (32 + DIGIT_BITS * pass)) & (BUCKETS - 1);
    };
    std::vector<std::array<std::size_t, BUCKETS>> counts(PASSES);
    for (const std::uint64_t key : keys) {
        for (unsigned pass = 0; pass < PASSES; ++pass) ++counts[pass][digit(key, pass)];
    }
    // Left unfilled: every slot is written before it is read, and the pages are touched once.
    const auto scratch = std::make_unique_for_overwrite<std::uint64_t[]>(keys.size());
    std::uint64_t* from = keys.data();
    std::uint64_t* to = scratch.get();
    for (unsigned pass = 0; pass < PASSES; ++pass) {
        std::array<std::size_t, BUCKETS>& count = counts[pass];
        if (count[digit(keys.front(), pass)] == keys.size()) continue;
        std::size_t start = 0;
        for (std::size_t& bucket : count) start += std::exchange(bucket, start);
        for (std::size_t i = 0; i < keys.size(); ++i) to[count[digit(from[i], pass)]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys.data()) std::copy_n(from, keys.size(), keys.data());
}

}  // namespace

namespace detail {

template <class WalkOrder>
FileIndex FileIndexBuilder::in_id_order(std::size_t count, const WalkOrder& at) {
    FileIndex index;
    if (count == 0) return index;
    // Each entry's id above its place in the walk: sorted by id, entries with one id stand in walk
    // order, and the last of them is the one kept.
    const auto keys = std::make_unique_for_overwrite<std::uint64_t[]>(count);
    for (std::size_t i = 0; i < count; ++i) keys[i] = (std::uint64_t{at(i).id} << 32) | i;
    sort_by_high_word({keys.get(), count});

    // The last of each run of one id is kept; the keys of the kept entries move to the front, in
    // order, and the walk places of the others are set aside.
    std::vector<std::uint64_t> replaced;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 1 < count && keys[i + 1] >> 32 == keys[i] >> 32) {
            replaced.push_back(static_cast<std::uint32_t>(keys[i]));
        } else {
            keys[kept++] = keys[i];
        }
    }
    // Gathered from walk order, which the sort has scattered: fetching a few ahead hides the
    // cache misses.
    constexpr std::size_t AHEAD = 8;
    index.entries_.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        if (i + AHEAD < kept) __builtin_prefetch(&at(static_cast<std::uint32_t>(keys[i + AHEAD])));
        index.entries_.push_back(at(static_cast<std::uint32_t>(keys[i])));
    }
    if (!replaced.empty()) {
        std::ranges::sort(replaced);
        index.shadowed_.reserve(replaced.size());
        for (const std::uint64_t place : replaced) index.shadowed_.push_back(at(place));
    }
    index.positions_.add_distinct(&index.entries_.data()->id, kept, sizeof(DatFileEntry));
    return index;
}

FileIndex FileIndexBuilder::from_walk(const EntryChunks& in_walk_order) {
    return in_id_order(in_walk_order.size(),
                       [&](std::size_t i) -> const DatFileEntry& { return in_walk_order[i]; });
}

}  // namespace detail

FileIndex::FileIndex(std::span<const DatFileEntry> in_walk_order) {
    *this = detail::FileIndexBuilder::in_id_order(
        in_walk_order.size(),
        [&](std::size_t i) -> const DatFileEntry& { return in_walk_order[i]; });
}

const DatFileEntry* FileIndex::find(std::uint32_t id) const {
    const std::uint32_t position = positions_.find(id);
    return position == detail::FlatKeyIndex::ABSENT ? nullptr : &entries_[position];
}

std::span<const DatFileEntry> FileIndex::of_type(std::uint8_t type) const {
    const std::uint32_t first = std::uint32_t{type} << 24;
    const auto begin = std::ranges::lower_bound(entries_, first, {}, &DatFileEntry::id);
    const auto end = type == 0xFF
                         ? entries_.end()
                         : std::ranges::lower_bound(begin, entries_.end(), first + 0x0100'0000, {},
                                                    &DatFileEntry::id);
    return {begin, end};
}

}  // namespace marrowvale_dat
