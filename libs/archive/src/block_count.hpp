#pragma once

#include <cstdint>

namespace marrowvale_dat::detail {

// Adds to the count blocks_read_on_this_thread() reports.
void count_blocks_read(std::uint64_t blocks);

}  // namespace marrowvale_dat::detail
