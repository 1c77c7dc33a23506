// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/file_index.hpp>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace marrowvale_dat::detail {

// Directory entries in the order the walk met them, in chunks of a fixed size: growing never
// moves or copies an entry, and a chunk is allocated only once the one before it is full.
class EntryChunks {
public:
    static constexpr unsigned CHUNK_SHIFT = 12;
    static constexpr std::size_t CHUNK_SIZE = std::size_t{1} << CHUNK_SHIFT;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = DatFileEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = const DatFileEntry*;
        using reference = const DatFileEntry&;

        const_iterator() = default;
        const_iterator(const EntryChunks* chunks, std::size_t at) : chunks_(chunks), at_(at) {}
        reference operator*() const { return (*chunks_)[at_]; }
        pointer operator->() const { return &(*chunks_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.at_ == b.at_;
        }

    private:
        const EntryChunks* chunks_ = nullptr;
        std::size_t at_ = 0;
    };

    EntryChunks() = default;
    EntryChunks(std::initializer_list<DatFileEntry> entries) {
        for (const DatFileEntry& entry : entries) push_back(entry);
    }
    EntryChunks(const EntryChunks& other) {
        for (const DatFileEntry& entry : other) push_back(entry);
    }
    EntryChunks& operator=(const EntryChunks& other) {
        EntryChunks copy(other);
        return *this = std::move(copy);
    }
    EntryChunks(EntryChunks&&) noexcept = default;
    EntryChunks& operator=(EntryChunks&&) noexcept = default;
    ~EntryChunks() = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    void push_back(const DatFileEntry& entry) {
        if ((size_ & (CHUNK_SIZE - 1)) == 0 && size_ >> CHUNK_SHIFT == chunks_.size()) {
            chunks_.push_back(std::make_unique_for_overwrite<Storage[]>(CHUNK_SIZE));
        }
        (*this)[size_++] = entry;
    }
    // Adds entries in order, copying them a run at a time.
    void append(std::span<const DatFileEntry> entries) {
        while (!entries.empty()) {
            if ((size_ & (CHUNK_SIZE - 1)) == 0 && size_ >> CHUNK_SHIFT == chunks_.size()) {
                chunks_.push_back(std::make_unique_for_overwrite<Storage[]>(CHUNK_SIZE));
            }
            const std::size_t in_chunk = size_ & (CHUNK_SIZE - 1);
            const std::size_t run = std::min(entries.size(), CHUNK_SIZE - in_chunk);
            Storage* to = &chunks_[size_ >> CHUNK_SHIFT][in_chunk];
            for (std::size_t i = 0; i < run; ++i) to[i].entry = entries[i];
            size_ += run;
            entries = entries.subspan(run);
        }
    }
    // Keeps the first `size` entries and frees the chunks past them.
    void truncate(std::size_t size) {
        size_ = std::min(size, size_);
        chunks_.resize((size_ + CHUNK_SIZE - 1) >> CHUNK_SHIFT);
    }

    DatFileEntry& operator[](std::size_t at) {
        return chunks_[at >> CHUNK_SHIFT][at & (CHUNK_SIZE - 1)].entry;
    }
    const DatFileEntry& operator[](std::size_t at) const {
        return chunks_[at >> CHUNK_SHIFT][at & (CHUNK_SIZE - 1)].entry;
    }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    // Room for an entry that is not written when its chunk is allocated, only when it is added.
    union Storage {
        Storage() {}
        DatFileEntry entry;
    };
    static_assert(std::is_trivially_copyable_v<DatFileEntry> &&
                  std::is_trivially_destructible_v<DatFileEntry>);

    std::vector<std::unique_ptr<Storage[]>> chunks_;
    std::size_t size_ = 0;
};

// Builds indexes. From the directory walk's own storage, without copying it to one array first.
struct FileIndexBuilder {
    static FileIndex from_walk(const EntryChunks& in_walk_order);

    // The index of `count` entries in walk order, the i-th of them at(i).
    template <class WalkOrder>
    static FileIndex in_id_order(std::size_t count, const WalkOrder& at);
};

}  // namespace marrowvale_dat::detail
