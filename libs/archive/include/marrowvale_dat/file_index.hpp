#pragma once

#include <marrowvale_common/field_site.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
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

// The archive's index: file id to directory entry, one entry per distinct id. The entries stand
// in walk order in chunked storage, which grows without moving what it holds, so each entry is
// copied once, from its node; an open-addressing table of positions into them, allocated once at
// its final size, finds them. A slot holds only the position: the id it is compared with is the
// entry's own. Building the index of a hundred thousand entries is most of the cost of opening an
// archive, so both are flat and built in one pass. The hash is seeded at random per index, so
// that no archive can be made to collide its ids on purpose; iteration order is unspecified.
class FileIndex {
public:
    using const_iterator = std::deque<DatFileEntry>::const_iterator;

    FileIndex() = default;
    // Indexes entries in the order the directory walk met them: of two entries with one id, the
    // later one stays, whole.
    explicit FileIndex(std::deque<DatFileEntry> in_walk_order);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    const DatFileEntry* find(std::uint32_t id) const;

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    std::size_t home_of(std::uint32_t id) const {
        return static_cast<std::size_t>((id * multiplier_) >> shift_);
    }

    std::deque<DatFileEntry> entries_;
    // A free slot holds 0; a used one the entry's position in entries_ plus one.
    std::vector<std::uint32_t> slots_;
    std::uint64_t multiplier_ = 0;  // odd, random
    unsigned shift_ = 0;            // 64 - log2(slots_.size())
};

}  // namespace marrowvale_dat
