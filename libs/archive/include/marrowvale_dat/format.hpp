// SPDX-License-Identifier: MIT
#pragma once

// Where things lie in an archive, for code that reads or writes its bytes by hand: the header, the
// blocks of a chain and a directory node. Offsets and sizes are in bytes; every number in the
// archive is a little-endian 32-bit word.

#include <marrowvale_dat/dat_database.hpp>  // DatHeader
#include <marrowvale_dat/file_index.hpp>    // DatFileEntry

#include <cstdint>

namespace marrowvale_dat::format {

inline constexpr std::uint32_t WORD_SIZE = 4;

// The header: DatHeader's fields, one word each but for the 16 bytes of its version string.
inline constexpr std::uint32_t HEADER_OFFSET = DatHeader::HEADER_OFFSET;
inline constexpr std::uint32_t HEADER_SIZE = DatHeader::SIZE;
inline constexpr std::uint32_t HEADER_END = HEADER_OFFSET + HEADER_SIZE;
// Where the two fields that steer a reader lie in the archive.
inline constexpr std::uint32_t HEADER_BLOCK_SIZE_POSITION = HEADER_OFFSET + 4;
inline constexpr std::uint32_t HEADER_ROOT_OFFSET_POSITION = HEADER_OFFSET + 32;

// A block of a chain: the next-block word (the offset of the chain's next block, 0 for none), then
// block_size - 4 bytes of data.
inline constexpr std::uint32_t NEXT_BLOCK_WORD_SIZE = WORD_SIZE;
// The data one block holds. Below 4 bytes of block it wraps to almost 4 GiB, as a reader that
// trusts the header finds.
constexpr std::uint32_t block_data_size(std::uint32_t block_size) {
    return block_size - NEXT_BLOCK_WORD_SIZE;
}

// A directory node's data: 62 branch words (offsets of child nodes, 0 for none: a node of n
// entries has up to n + 1 children, a leaf has 0 in word 0), the entry count n, then room for 61
// entries of DatFileEntry::SIZE bytes, which fill the node.
inline constexpr std::uint32_t BRANCH_COUNT = 62;
inline constexpr std::uint32_t MAX_NODE_ENTRIES = BRANCH_COUNT - 1;
inline constexpr std::uint32_t NODE_COUNT_OFFSET = WORD_SIZE * BRANCH_COUNT;
inline constexpr std::uint32_t NODE_ENTRIES_OFFSET = NODE_COUNT_OFFSET + WORD_SIZE;
inline constexpr std::uint32_t ENTRY_SIZE = DatFileEntry::SIZE;
inline constexpr std::uint32_t NODE_SIZE = NODE_ENTRIES_OFFSET + MAX_NODE_ENTRIES * ENTRY_SIZE;
static_assert(NODE_SIZE == 1716);

// Offset inside a node's data of branch word `index` and of entry `index`.
constexpr std::uint32_t branch_offset(std::uint32_t index) { return WORD_SIZE * index; }
constexpr std::uint32_t entry_offset(std::uint32_t index) {
    return NODE_ENTRIES_OFFSET + ENTRY_SIZE * index;
}

// Field offsets inside one entry, in DatFileEntry's order.
inline constexpr std::uint32_t ENTRY_BIT_FLAGS_OFFSET = 0;
inline constexpr std::uint32_t ENTRY_ID_OFFSET = 4;
inline constexpr std::uint32_t ENTRY_OFFSET_OFFSET = 8;
inline constexpr std::uint32_t ENTRY_SIZE_OFFSET = 12;
inline constexpr std::uint32_t ENTRY_TIMESTAMP_OFFSET = 16;
inline constexpr std::uint32_t ENTRY_VERSION_OFFSET = 20;

}  // namespace marrowvale_dat::format
