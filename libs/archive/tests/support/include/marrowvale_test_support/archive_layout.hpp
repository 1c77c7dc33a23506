#pragma once

#include <cstdint>

namespace marrowvale_test_support {

// Where things sit in an archive, for tests that patch bytes or read them back by hand.

inline constexpr std::uint32_t HEADER_OFFSET = 320;
inline constexpr std::uint32_t HEADER_SIZE = 80;
inline constexpr std::uint32_t HEADER_END = HEADER_OFFSET + HEADER_SIZE;
// Absolute positions of the two header fields that steer a reader.
inline constexpr std::uint32_t HEADER_BLOCK_SIZE_POSITION = HEADER_OFFSET + 4;
inline constexpr std::uint32_t HEADER_ROOT_OFFSET_POSITION = HEADER_OFFSET + 32;

// A directory node's data: 62 branch words, the entry count, then up to 61 entries of 24 bytes.
inline constexpr std::uint32_t NODE_SIZE = 1716;
inline constexpr std::uint32_t BRANCH_COUNT = 62;
inline constexpr std::uint32_t NODE_COUNT_OFFSET = 248;
inline constexpr std::uint32_t NODE_ENTRIES_OFFSET = 252;
inline constexpr std::uint32_t ENTRY_SIZE = 24;
inline constexpr std::uint32_t MAX_NODE_ENTRIES = 61;
static_assert(NODE_ENTRIES_OFFSET + MAX_NODE_ENTRIES * ENTRY_SIZE == NODE_SIZE);

// Field offsets inside one 24-byte entry.
inline constexpr std::uint32_t ENTRY_BIT_FLAGS_OFFSET = 0;
inline constexpr std::uint32_t ENTRY_ID_OFFSET = 4;
inline constexpr std::uint32_t ENTRY_OFFSET_OFFSET = 8;
inline constexpr std::uint32_t ENTRY_SIZE_OFFSET = 12;
inline constexpr std::uint32_t ENTRY_TIMESTAMP_OFFSET = 16;
inline constexpr std::uint32_t ENTRY_VERSION_OFFSET = 20;

// Offset inside a node's data of branch word `index` and of entry `index`.
constexpr std::uint32_t branch_offset(std::uint32_t index) { return 4 * index; }
constexpr std::uint32_t entry_offset(std::uint32_t index) {
    return NODE_ENTRIES_OFFSET + ENTRY_SIZE * index;
}

}  // namespace marrowvale_test_support
