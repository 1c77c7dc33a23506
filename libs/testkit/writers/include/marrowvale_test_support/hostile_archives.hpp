// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_test_support/archive_writer.hpp>

#include <cstdint>

namespace marrowvale_test_support {

// Archives made to cost a reader work out of all proportion to their size. All have blocks of 4
// bytes, which supply no data: every block but a chain's last only points to the next one, and
// the last (next-block word 0) supplies everything. Each is `length` bytes long; nodes stand in
// blocks of their own (1720 bytes each). Only `bytes`, `header` and `block_size` of the result
// are filled in. Throw std::invalid_argument when `length` is too short for the shape (below
// 16 KiB).

// The root's only block points at itself.
WrittenArchive self_looping_root(std::uint32_t length);

// Leaf nodes start at successive blocks of one long chain, which ends in the data of one empty
// leaf; a root and inner nodes hold them, up to 62 x 62 leaves, the more the longer the archive.
// Read leaf by leaf, the chain is read again for each.
WrittenArchive nodes_sharing_one_chain(std::uint32_t length);

// The directory's entries (up to 63 x 61, the more the longer the archive) start their chains at
// successive blocks of one long chain, which ends in SHARED_FILE_DATA_SIZE bytes of data: the
// archive opens at once, and fetching each file reads the chain again.
inline constexpr std::uint32_t SHARED_FILE_DATA_SIZE = 16;
WrittenArchive files_sharing_one_chain(std::uint32_t length);

// The root's chain goes through every 4-byte word of the archive once, in a shuffled order,
// before it ends in the data of an empty leaf: a chain that never repeats a block, as long as the
// archive allows, whose blocks lie nowhere near each other.
WrittenArchive root_through_shuffled_chain(std::uint32_t length, std::uint64_t seed = 0x5EED);

}  // namespace marrowvale_test_support
