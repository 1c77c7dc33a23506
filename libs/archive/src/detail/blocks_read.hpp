// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace marrowvale_dat::detail {

// The blocks of chains read on this thread so far, through any archive: a counter that tests and
// fuzz targets read to check that work stays in proportion to an archive's size. It costs one
// addition per chain.
std::uint64_t blocks_read_on_this_thread();

// Adds to that count: every chain, once it is walked.
void count_blocks_read(std::uint64_t blocks);

// The bytes copied out of the archive on this thread so far, through any archive: what every read
// of its file delivers, and every copy out of its mapping or the caller's bytes. Tests read it to
// check that a read of part of a file touches only the blocks that hold that part.
std::uint64_t bytes_copied_on_this_thread();

// Adds to that count: every read of the archive, once it has delivered its bytes.
void count_bytes_copied(std::uint64_t bytes);

}  // namespace marrowvale_dat::detail
