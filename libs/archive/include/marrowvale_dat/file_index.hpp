// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_common/field_site.hpp>

#include <marrowvale_dat/flat_map.hpp>  // with export.hpp

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace marrowvale_dat {

using marrowvale_common::FieldSite;

// One file's directory entry: 24 bytes in a directory node.
struct DatFileEntry {
    static constexpr std::uint32_t SIZE = 24;
    static constexpr std::uint32_t COMPRESSED = 0x1;

    // Each field's site stands on the field's line, which it records for read errors.
    // clang-format off
    std::uint32_t bit_flags{};  static constexpr FieldSite bit_flags_site{"DatFileEntry", "bit_flags"};
    std::uint32_t id{};         static constexpr FieldSite id_site{"DatFileEntry", "id"};
    std::uint32_t offset{};     static constexpr FieldSite offset_site{"DatFileEntry", "offset"};
    std::uint32_t size{};       static constexpr FieldSite size_site{"DatFileEntry", "size"};
    std::uint32_t timestamp{};  static constexpr FieldSite timestamp_site{"DatFileEntry", "timestamp"};
    std::uint32_t version{};    static constexpr FieldSite version_site{"DatFileEntry", "version"};
    // clang-format on

    bool is_compressed() const { return (bit_flags & COMPRESSED) != 0; }

    friend bool operator==(const DatFileEntry&, const DatFileEntry&) = default;
};

namespace detail {

struct FileIndexBuilder;

// Entries in one block of memory, grown with realloc, which moves the pages of a large block
// instead of copying them: the directory walk's array becomes the index's without a second copy,
// and a growing array never holds two copies of itself. Throws std::bad_alloc as a vector does.
class MARROWVALE_DAT_EXPORT EntryArray {
public:
    EntryArray() = default;
    explicit EntryArray(std::span<const DatFileEntry> entries);
    EntryArray(const EntryArray& other);
    EntryArray& operator=(const EntryArray& other);
    EntryArray(EntryArray&& other) noexcept;
    EntryArray& operator=(EntryArray&& other) noexcept;
    ~EntryArray();

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    DatFileEntry* data() { return data_; }
    const DatFileEntry* data() const { return data_; }
    DatFileEntry& operator[](std::size_t at) { return data_[at]; }
    const DatFileEntry& operator[](std::size_t at) const { return data_[at]; }
    const DatFileEntry* begin() const { return data_; }
    const DatFileEntry* end() const { return data_ + size_; }

    // Adds entries at the end, in order.
    void append(std::span<const DatFileEntry> entries);
    void push_back(const DatFileEntry& entry) { append({&entry, 1}); }
    // Keeps the first `size` entries and gives back the room past them.
    void truncate(std::size_t size);

private:
    void reallocate(std::size_t capacity);

    DatFileEntry* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace detail

// The archive's index: one entry per distinct file id, in one array in ascending id order, which a
// hash of positions into it finds an id in at once. Built once, at open: the directory walk's
// entries sorted by id (a radix sort, stable, so that of two entries with one id the later in walk
// order is the one kept). The hash is seeded at random per index, so that no archive can be made
// to collide its ids on purpose. Copying an index copies every entry.
class MARROWVALE_DAT_EXPORT FileIndex {
public:
    using const_iterator = const DatFileEntry*;

    FileIndex() = default;
    // Indexes entries in the order the directory walk met them: of two entries with one id, the
    // later one stays, whole, and the earlier one is kept aside as shadowed.
    explicit FileIndex(std::span<const DatFileEntry> in_walk_order);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // The entry of `id`, or null when there is none. Constant time.
    const DatFileEntry* find(std::uint32_t id) const;

    // Every entry, in ascending id order.
    std::span<const DatFileEntry> entries() const { return {entries_.data(), entries_.size()}; }
    // The entries whose id's top byte is `type` (the file type, 0x09 for motion tables), in
    // ascending id order: empty when the archive has none. Two binary searches; nothing copied.
    std::span<const DatFileEntry> of_type(std::uint8_t type) const;

    // In ascending id order, as entries().
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    // Every entry that a later entry with the same id replaced, in walk order: an id listed three
    // times leaves two here. Empty, and never allocated, when no id repeats.
    const std::vector<DatFileEntry>& shadowed() const { return shadowed_; }

private:
    friend struct detail::FileIndexBuilder;

    detail::EntryArray entries_;  // ascending id
    std::vector<DatFileEntry> shadowed_;
    detail::FlatKeyIndex positions_;  // id to its position in entries_
};

}  // namespace marrowvale_dat
