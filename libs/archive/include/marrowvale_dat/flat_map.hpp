// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/export.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace marrowvale_dat {

namespace detail {

// Finds positions in a dense array by 32-bit key: open addressing with linear probing over
// (key, position) slots, a power of two of them, at most half full so that searches stay short.
// The keys come from files, so the hash is seeded at random for every table and drawn anew
// whenever the table grows: without the seed no file can make its keys collide, whatever keys it
// holds. FlatMap's and FileIndex's inside; the probing is the library's own (flat_map.cpp).
class MARROWVALE_DAT_EXPORT FlatKeyIndex {
public:
    static constexpr std::uint32_t ABSENT = 0xFFFF'FFFF;
    static constexpr std::size_t MAX_KEYS = 0xFFFF'FFFE;

    FlatKeyIndex() = default;
    FlatKeyIndex(const FlatKeyIndex&) = default;
    FlatKeyIndex& operator=(const FlatKeyIndex&) = default;
    FlatKeyIndex(FlatKeyIndex&& other) noexcept { swap(other); }
    FlatKeyIndex& operator=(FlatKeyIndex&& other) noexcept {
        FlatKeyIndex taken(std::move(other));
        swap(taken);
        return *this;
    }

    std::size_t size() const { return size_; }

    // Room for `count` keys in all without growing. Throws std::length_error beyond MAX_KEYS.
    void reserve(std::size_t count);
    // Forgets every key; keeps the slots.
    void clear();

    // The position of `key`, or ABSENT.
    std::uint32_t find(std::uint32_t key) const;
    // The position of `key` when it is there. Otherwise adds `key` at position size() (the end of
    // the dense array) and returns ABSENT.
    std::uint32_t find_or_add(std::uint32_t key);
    // Starts fetching the slot where a search for `key` begins, for a find_or_add a little later.
    void prefetch(std::uint32_t key) const;

    // Adds `count` keys, no two alike and none held already, at positions size() onwards: the
    // i-th key at `first` advanced by i * `stride` bytes (a field of an array of records). Faster
    // than adding them one by one, since none is looked for first.
    void add_distinct(const std::uint32_t* first, std::size_t count, std::size_t stride);

    // Takes back the key that find_or_add added last, when what it stands for could not be stored.
    void remove_last_added(std::uint32_t key);

    // How far the keys stand from their home slots, added up: the probes that finding every key
    // once takes beyond the first. Tests use it to show that no choice of keys lengthens them.
    std::size_t total_displacement() const;

private:
    // A free slot has position 0; a used one the position of its entry plus one.
    struct Slot {
        std::uint32_t key = 0;
        std::uint32_t position = 0;
    };

    std::size_t home_of(std::uint32_t key) const;
    void grow();
    void rebuild(std::size_t slot_count);
    void swap(FlatKeyIndex& other) noexcept;

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;   // slots_.size() - 1
    std::size_t size_ = 0;   // keys held
    std::size_t limit_ = 0;  // keys held before the slots grow
    std::uint64_t seed_ = 0;
    std::uint64_t multiplier_ = 0;  // odd
    unsigned shift_ = 63;           // 64 - log2(slots_.size())
};

}  // namespace detail

// A hash map from 32-bit keys, flat: the entries stand in one array, which a FlatKeyIndex finds
// them in, so that a map costs two allocations however many entries it holds. The hash is seeded
// at random per map. It reads like std::unordered_map, with these differences: iteration order is
// unspecified (today it is the order in which the keys were first inserted; nothing may rely on
// it); inserting a new key may move every entry, so it invalidates iterators, pointers and
// references into the map, as a vector's push_back does; and there is no erase.
template <class V>
class FlatMap {
public:
    using key_type = std::uint32_t;
    using mapped_type = V;
    using value_type = std::pair<const std::uint32_t, V>;
    using size_type = std::size_t;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    FlatMap() = default;
    FlatMap(std::initializer_list<value_type> entries) {
        reserve(entries.size());
        for (const value_type& entry : entries) insert_or_assign(entry.first, entry.second);
    }
    FlatMap(const FlatMap&) = default;
    FlatMap(FlatMap&&) noexcept = default;
    // The entries' keys are const, so a copy is built anew rather than assigned entry by entry.
    FlatMap& operator=(const FlatMap& other) {
        if (this != &other) *this = FlatMap(other);
        return *this;
    }
    FlatMap& operator=(FlatMap&&) noexcept = default;

    // Builds a map from entries in the order a reader meets them: of two with one key the later
    // stays, whole, at the place of the first. Each entry is indexed a few entries after it was
    // added, while it is still in cache, and the slot of each new key is fetched meanwhile: a
    // large map is built at the pace of its memory rather than of a cache miss per entry.
    class Builder {
    public:
        // Room for `count` entries; more may come, at the cost of growing.
        explicit Builder(size_type count) { map_.reserve(count); }

        // A new entry at the end, its value made from `args`. The reference holds until the next
        // add.
        template <class... Args>
        V& add(key_type key, Args&&... args) {
            if (map_.entries_.size() >= AHEAD) map_.index_entry(indexed_++, kept_);
            map_.index_.prefetch(key);
            return map_.entries_
                .emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                              std::forward_as_tuple(std::forward<Args>(args)...))
                .second;
        }

        FlatMap finish() && {
            while (indexed_ < map_.entries_.size()) map_.index_entry(indexed_++, kept_);
            while (map_.entries_.size() > kept_) map_.entries_.pop_back();
            return std::move(map_);
        }

    private:
        FlatMap map_;
        size_type indexed_ = 0;  // entries before it are in the index or moved into an earlier one
        size_type kept_ = 0;     // entries before it are the map's, one per key
    };

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    const_iterator cbegin() const { return entries_.cbegin(); }
    const_iterator cend() const { return entries_.cend(); }

    size_type size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Room for `count` entries in all, so that inserting up to that many allocates nothing.
    void reserve(size_type count) {
        index_.reserve(count);
        entries_.reserve(count);
    }
    void clear() {
        index_.clear();
        entries_.clear();
    }

    iterator find(key_type key) { return at_position(index_.find(key)); }
    const_iterator find(key_type key) const { return at_position(index_.find(key)); }
    bool contains(key_type key) const { return index_.find(key) != detail::FlatKeyIndex::ABSENT; }
    size_type count(key_type key) const { return contains(key) ? 1 : 0; }

    V& at(key_type key) { return entries_[checked(index_.find(key))].second; }
    const V& at(key_type key) const { return entries_[checked(index_.find(key))].second; }
    V& operator[](key_type key) { return try_emplace(key).first->second; }

    // Constructs the value from `args` when `key` is absent; leaves the map as it was otherwise.
    template <class... Args>
    std::pair<iterator, bool> try_emplace(key_type key, Args&&... args) {
        const std::uint32_t found = index_.find_or_add(key);
        if (found != detail::FlatKeyIndex::ABSENT) return {begin() + found, false};
        try {
            entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                                  std::forward_as_tuple(std::forward<Args>(args)...));
        } catch (...) {
            index_.remove_last_added(key);
            throw;
        }
        return {std::prev(end()), true};
    }
    template <class M>
    std::pair<iterator, bool> emplace(key_type key, M&& value) {
        return try_emplace(key, std::forward<M>(value));
    }
    std::pair<iterator, bool> insert(const value_type& entry) {
        return try_emplace(entry.first, entry.second);
    }
    // A key already present gets the new value in place of the old one, whole.
    template <class M>
    std::pair<iterator, bool> insert_or_assign(key_type key, M&& value) {
        auto placed = try_emplace(key, std::forward<M>(value));
        if (!placed.second) placed.first->second = std::forward<M>(value);
        return placed;
    }

    // Equal when both hold the same keys with equal values, in whatever order.
    friend bool operator==(const FlatMap& a, const FlatMap& b) {
        if (a.size() != b.size()) return false;
        return std::ranges::all_of(a, [&b](const auto& entry) {
            const auto other = b.find(entry.first);
            return other != b.end() && other->second == entry.second;
        });
    }

    // The index, for tests of how evenly it spreads the keys.
    const detail::FlatKeyIndex& key_index() const { return index_; }

private:
    static constexpr size_type AHEAD = 16;

    // Indexes entry `i`, the first not yet indexed, of which `kept` are the map's. A new key moves
    // down to place `kept`; a repeated key's value replaces the value of the first entry with that
    // key. Every place from `kept` up to `i` holds an entry already moved from.
    void index_entry(size_type i, size_type& kept) {
        static_assert(std::is_nothrow_move_constructible_v<value_type> &&
                          std::is_nothrow_move_assignable_v<V>,
                      "entries are moved within the array while it is indexed");
        const std::uint32_t found = index_.find_or_add(entries_[i].first);
        if (found != detail::FlatKeyIndex::ABSENT) {
            entries_[found].second = std::move(entries_[i].second);
            return;
        }
        if (kept != i) {
            // The key is const: the entry is made anew in its place rather than assigned.
            std::destroy_at(&entries_[kept]);
            std::construct_at(&entries_[kept], std::move(entries_[i]));
        }
        ++kept;
    }

    iterator at_position(std::uint32_t position) {
        return position == detail::FlatKeyIndex::ABSENT ? end() : begin() + position;
    }
    const_iterator at_position(std::uint32_t position) const {
        return position == detail::FlatKeyIndex::ABSENT ? end() : begin() + position;
    }
    static std::uint32_t checked(std::uint32_t position) {
        if (position == detail::FlatKeyIndex::ABSENT) {
            throw std::out_of_range("FlatMap::at: no such key");
        }
        return position;
    }

    detail::FlatKeyIndex index_;
    std::vector<value_type> entries_;
};

}  // namespace marrowvale_dat
