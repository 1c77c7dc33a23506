#pragma once

#include <marrowvale_common/field_site.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace marrowvale_dat {

using marrowvale_common::FieldSite;

// One file's directory entry: 24 bytes in a directory node.
struct DatFileEntry {
    static constexpr std::uint32_t SIZE = 24;
    static constexpr std::uint32_t COMPRESSED = 0x1;

    std::uint32_t bit_flags{};  static constexpr FieldSite bit_flags_site{"DatFileEntry", "bit_flags"};
    std::uint32_t id{};         static constexpr FieldSite id_site{"DatFileEntry", "id"};
    std::uint32_t offset{};     static constexpr FieldSite offset_site{"DatFileEntry", "offset"};
    std::uint32_t size{};       static constexpr FieldSite size_site{"DatFileEntry", "size"};
    std::uint32_t timestamp{};  static constexpr FieldSite timestamp_site{"DatFileEntry", "timestamp"};
    std::uint32_t version{};    static constexpr FieldSite version_site{"DatFileEntry", "version"};

    bool is_compressed() const { return (bit_flags & COMPRESSED) != 0; }

    friend bool operator==(const DatFileEntry&, const DatFileEntry&) = default;
};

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

// The archive's index: file id to directory entry, one entry per distinct id. The entries stand
// in walk order in chunks, copied there once, straight from their nodes; an open-addressing table
// of positions into them, allocated once at its final size, finds them. A slot holds only the
// position: the id it is compared with is the entry's own. Building the index of a hundred
// thousand entries is much of the cost of opening an archive, so both are flat and built in one
// pass. The hash is seeded at random per index, so that no archive can be made to collide its ids
// on purpose; iteration order is unspecified.
class FileIndex {
public:
    using const_iterator = EntryChunks::const_iterator;

    FileIndex() = default;
    // Indexes entries in the order the directory walk met them: of two entries with one id, the
    // later one stays, whole, and the earlier one is kept aside as shadowed.
    explicit FileIndex(EntryChunks in_walk_order);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    const DatFileEntry* find(std::uint32_t id) const;

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    // Every entry that a later entry with the same id replaced, in walk order: an id listed three
    // times leaves two here. Empty, and never allocated, when no id repeats.
    const std::vector<DatFileEntry>& shadowed() const { return shadowed_; }

private:
    std::size_t home_of(std::uint32_t id) const {
        return static_cast<std::size_t>((id * multiplier_) >> shift_);
    }

    EntryChunks entries_;
    std::vector<DatFileEntry> shadowed_;
    // A free slot holds 0; a used one the entry's position in entries_ plus one. Written with
    // zeros when made: a page of slots is then faulted in once, for writing, where zeroed pages
    // from the system would be faulted in twice, first read and then written.
    std::vector<std::uint32_t> slots_;
    std::uint64_t multiplier_ = 0;  // odd, random
    unsigned shift_ = 0;            // 64 - log2(slots_.size())
};

}  // namespace marrowvale_dat
