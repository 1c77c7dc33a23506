#pragma once

#include <marrowvale_common/field_site.hpp>

#include <cstddef>
#include <cstdint>
#include <iterator>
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

// The archive's index: file id to directory entry, one entry per distinct id. An open-addressing
// table (linear probing over a power-of-two array of entries) rather than a node-based map: an
// archive holds a hundred thousand entries, and building the index is most of the cost of
// opening one. It iterates in an unspecified order.
class FileIndex {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    const DatFileEntry* find(std::uint32_t id) const;
    bool contains(std::uint32_t id) const { return find(id) != nullptr; }

    // Adds the entry under its id; an entry already there with that id is replaced whole.
    void insert_or_assign(const DatFileEntry& entry);
    // Makes room for `count` entries in all without growing again.
    void reserve(std::size_t count);

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = DatFileEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = const DatFileEntry*;
        using reference = const DatFileEntry&;

        const_iterator() = default;
        reference operator*() const { return index_->slots_[slot_]; }
        pointer operator->() const { return &index_->slots_[slot_]; }
        const_iterator& operator++() {
            ++slot_;
            skip_free();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.slot_ == b.slot_;
        }

    private:
        friend class FileIndex;
        const_iterator(const FileIndex* index, std::size_t slot) : index_(index), slot_(slot) {
            skip_free();
        }
        void skip_free() {
            while (slot_ < index_->used_.size() && index_->used_[slot_] == 0) ++slot_;
        }

        const FileIndex* index_ = nullptr;
        std::size_t slot_ = 0;
    };

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, used_.size()}; }

private:
    std::size_t slot_of(std::uint32_t id) const;
    void rehash(std::size_t capacity);

    std::vector<DatFileEntry> slots_;
    std::vector<std::uint8_t> used_;
    std::size_t size_ = 0;
    unsigned shift_ = 32;  // 32 - log2(capacity), for Fibonacci hashing
};

}  // namespace marrowvale_dat
