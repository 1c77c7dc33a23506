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

}  // namespace marrowvale_dat::detail
