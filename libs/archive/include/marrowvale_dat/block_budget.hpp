// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/export.hpp>

#include <atomic>
#include <cstdint>

namespace marrowvale_dat {

// Blocks that a pass over many chains may still read, shared by threads (atomic). In a sound
// archive no two chains share a block, so a pass over every file never needs more blocks than the
// archive holds plus one per file (DatDatabase::whole_pass_budget). Damaged entries can all point
// into one long chain; with one budget for the whole pass, that chain is not read again for each
// of them, and the pass fails instead of doing work out of proportion to the archive.
class MARROWVALE_DAT_EXPORT BlockBudget {
public:
    explicit BlockBudget(std::uint64_t blocks) : total_(blocks), remaining_(blocks) {}
    BlockBudget(const BlockBudget&) = delete;
    BlockBudget& operator=(const BlockBudget&) = delete;

    // The blocks the budget started with.
    std::uint64_t total() const { return total_; }
    // The blocks not yet read, less those a chain being read at this moment holds.
    std::uint64_t remaining() const { return remaining_.load(std::memory_order_relaxed); }

    // Takes up to `wanted` blocks, fewer when fewer remain; the number taken (0 when none
    // remain). A chain takes what it can still use and gives back what it did not read.
    std::uint64_t take_up_to(std::uint64_t wanted);
    void give_back(std::uint64_t blocks);

private:
    const std::uint64_t total_;
    std::atomic<std::uint64_t> remaining_;
};

}  // namespace marrowvale_dat
