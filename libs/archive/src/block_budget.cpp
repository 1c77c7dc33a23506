// SPDX-License-Identifier: MIT
#include <marrowvale_dat/block_budget.hpp>

#include "detail/blocks_read.hpp"

#include <algorithm>

namespace marrowvale_dat {

// Shares one count of blocks between threads without a lock: take_up_to grants at most what is
// left, and give_back adds unread blocks again. Relaxed order is enough because the count guards
// no other data. The thread-local counters below need no atomics.
std::uint64_t BlockBudget::take_up_to(std::uint64_t wanted) {
    std::uint64_t current = remaining_.load(std::memory_order_relaxed);
    std::uint64_t taken = 0;
    do {
        // A failed exchange reloads current, so the grant is worked out afresh: 10 wanted with 6
        // left gives 6.
        taken = std::min(current, wanted);
        // Nothing left, or nothing wanted, returns without writing the shared count.
        if (taken == 0) return 0;
    } while (
        !remaining_.compare_exchange_weak(current, current - taken, std::memory_order_relaxed));
    return taken;
}

void BlockBudget::give_back(std::uint64_t blocks) {
    remaining_.fetch_add(blocks, std::memory_order_relaxed);
}

namespace detail {

thread_local std::uint64_t blocks_read = 0;

void count_blocks_read(std::uint64_t blocks) { blocks_read += blocks; }

std::uint64_t blocks_read_on_this_thread() { return blocks_read; }

thread_local std::uint64_t bytes_copied = 0;

void count_bytes_copied(std::uint64_t bytes) { bytes_copied += bytes; }

std::uint64_t bytes_copied_on_this_thread() { return bytes_copied; }

}  // namespace detail

}  // namespace marrowvale_dat
