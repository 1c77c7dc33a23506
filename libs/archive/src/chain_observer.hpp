// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace marrowvale_dat::detail {

// Told the bytes of a chain before they are read: each block's next-block word with the data it
// gives, and a rest after a next-block word of 0; a block whose word lies outside the file is
// never read, and is not told. `reach` is the least the chain can still reach were it laid on
// from `first`: its missing bytes right after the block's word (`end` for a rest, the last run).
// Returning false stops the chain there, unread.
class ChainObserver {
public:
    virtual bool on_bytes(std::uint64_t first, std::uint64_t end, std::uint64_t reach) = 0;

protected:
    ~ChainObserver() = default;
};

}  // namespace marrowvale_dat::detail
