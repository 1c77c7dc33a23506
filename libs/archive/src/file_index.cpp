// SPDX-License-Identifier: MIT
#include <marrowvale_dat/file_index.hpp>

#include "detail/file_index_builder.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

namespace marrowvale_dat {

namespace detail {

static_assert(std::is_trivially_copyable_v<DatFileEntry>);

EntryArray::EntryArray(std::span<const DatFileEntry> entries) { append(entries); }

EntryArray::EntryArray(const EntryArray& other) : EntryArray(std::span(other.data_, other.size_)) {}

EntryArray& EntryArray::operator=(const EntryArray& other) {
    if (this != &other) *this = EntryArray(other);
    return *this;
}

EntryArray::EntryArray(EntryArray&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

EntryArray& EntryArray::operator=(EntryArray&& other) noexcept {
    EntryArray taken(std::move(other));
    std::swap(data_, taken.data_);
    std::swap(size_, taken.size_);
    std::swap(capacity_, taken.capacity_);
    return *this;
}

EntryArray::~EntryArray() { std::free(data_); }

void EntryArray::append(std::span<const DatFileEntry> entries) {
    if (entries.empty()) return;
    if (entries.size() > capacity_ - size_) {
        constexpr std::size_t FIRST = 64;
        reallocate(std::max({FIRST, size_ + entries.size(), capacity_ * 2}));
    }
    std::memcpy(data_ + size_, entries.data(), entries.size_bytes());
    size_ += entries.size();
}

void EntryArray::truncate(std::size_t size) {
    size_ = std::min(size, size_);
    if (size_ == 0) {
        std::free(std::exchange(data_, nullptr));
        capacity_ = 0;
    } else if (size_ < capacity_) {
        reallocate(size_);
    }
}

void EntryArray::reallocate(std::size_t capacity) {
    if (capacity > SIZE_MAX / sizeof(DatFileEntry)) throw std::bad_alloc();
    void* grown = std::realloc(data_, capacity * sizeof(DatFileEntry));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<DatFileEntry*>(grown);
    capacity_ = capacity;
}

namespace {

// Sorts walk places by the id of the entry at each, keeping the order of places with one id: three
// passes of a least-significant-digit radix sort, 11 bits each, with `scratch` as room for as many
// places. A hundred thousand entries sort several times faster this way than with a comparison
// sort. A pass whose digit is the same for every entry moves nothing and is skipped.
void sort_places_by_id(std::span<std::uint32_t> places, std::uint32_t* scratch,
                       const DatFileEntry* entries) {
    constexpr unsigned DIGIT_BITS = 11;
    constexpr std::size_t BUCKETS = std::size_t{1} << DIGIT_BITS;
    constexpr unsigned PASSES = 3;
    const auto digit = [](std::uint32_t id, unsigned pass) {
        return static_cast<std::size_t>(id >> (DIGIT_BITS * pass)) & (BUCKETS - 1);
    };
    std::vector<std::array<std::size_t, BUCKETS>> counts(PASSES);
    for (const std::uint32_t place : places) {
        const std::uint32_t id = entries[place].id;
        for (unsigned pass = 0; pass < PASSES; ++pass) ++counts[pass][digit(id, pass)];
    }
    std::uint32_t* from = places.data();
    std::uint32_t* to = scratch;
    for (unsigned pass = 0; pass < PASSES; ++pass) {
        std::array<std::size_t, BUCKETS>& count = counts[pass];
        if (count[digit(entries[places[0]].id, pass)] == places.size()) continue;
        std::size_t start = 0;
        for (std::size_t& bucket : count) start += std::exchange(bucket, start);
        for (std::size_t i = 0; i < places.size(); ++i) {
            to[count[digit(entries[from[i]].id, pass)]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != places.data()) std::copy_n(from, places.size(), places.data());
}

}  // namespace

FileIndex FileIndexBuilder::from_walk(EntryArray in_walk_order) {
    FileIndex index;
    const std::size_t count = in_walk_order.size();
    if (count == 0) return index;
    if (count > FlatKeyIndex::MAX_KEYS) throw std::length_error("FileIndex: too many entries");
    DatFileEntry* const entries = in_walk_order.data();

    // The walk places in id order; of one id, in walk order, so the last of them is the one kept.
    // Left unfilled: each is written before it is read.
    const auto places = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    const auto scratch = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    std::iota(places.get(), places.get() + count, std::uint32_t{0});
    sort_places_by_id({places.get(), count}, scratch.get(), entries);

    // The places of kept entries move to the front, in id order; the others are set aside.
    std::vector<std::uint32_t> replaced;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 1 < count && entries[places[i + 1]].id == entries[places[i]].id) {
            replaced.push_back(places[i]);
        } else {
            places[kept++] = places[i];
        }
    }
    if (!replaced.empty()) {
        std::ranges::sort(replaced);
        index.shadowed_.reserve(replaced.size());
        for (const std::uint32_t place : replaced) index.shadowed_.push_back(entries[place]);
    }

    // Each entry moves to its place in id order where it stands, by swaps: an entry swapped into
    // its place is never moved again, so there are fewer swaps than entries. A shadowed entry has
    // no place and ends up past the kept ones.
    constexpr std::uint32_t NO_PLACE = 0xFFFF'FFFF;
    std::uint32_t* const destination = scratch.get();
    std::fill_n(destination, count, NO_PLACE);
    for (std::size_t i = 0; i < kept; ++i) destination[places[i]] = static_cast<std::uint32_t>(i);
    for (std::size_t at = 0; at < count; ++at) {
        for (std::uint32_t to = destination[at]; to != NO_PLACE && to != at; to = destination[at]) {
            std::swap(entries[at], entries[to]);
            std::swap(destination[at], destination[to]);
        }
    }
    in_walk_order.truncate(kept);
    index.entries_ = std::move(in_walk_order);
    index.positions_.add_distinct(&index.entries_.data()->id, kept, sizeof(DatFileEntry));
    return index;
}

}  // namespace detail

FileIndex::FileIndex(std::span<const DatFileEntry> in_walk_order) {
    *this = detail::FileIndexBuilder::from_walk(detail::EntryArray(in_walk_order));
}

const DatFileEntry* FileIndex::find(std::uint32_t id) const {
    const std::uint32_t position = positions_.find(id);
    return position == detail::FlatKeyIndex::ABSENT ? nullptr : &entries_[position];
}

std::span<const DatFileEntry> FileIndex::of_type(std::uint8_t type) const {
    const std::uint32_t first = std::uint32_t{type} << 24;
    const std::span<const DatFileEntry> all = entries();
    const auto begin = std::ranges::lower_bound(all, first, {}, &DatFileEntry::id);
    const auto end = type == 0xFF ? all.end()
                                  : std::ranges::lower_bound(begin, all.end(), first + 0x0100'0000,
                                                             {}, &DatFileEntry::id);
    return {begin, end};
}

}  // namespace marrowvale_dat
