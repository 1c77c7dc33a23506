/*
 * Shares out indexes through one atomic counter: each thread claims a batch, works through it and
 * returns for another until the count is reached or a stop is requested.
 */
#include <parallel.hpp>

#include <algorithm>
#include <thread>
#include <vector>

namespace marrowvale_tool {

namespace {

// Small enough to keep threads evenly busy, large enough that taking work is rarely contended.
constexpr std::size_t BATCH = 8;

}  // namespace

void for_each_index(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                    const std::atomic<bool>& stop) {
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        while (!stop.load(std::memory_order_relaxed)) {
            // The atomic addition alone keeps batches disjoint: a count of 20 gives 0-7, 8-15 and
            // 16-19.
            const std::size_t first = next.fetch_add(BATCH, std::memory_order_relaxed);
            if (first >= count) return;
            const std::size_t last = std::min(count, first + BATCH);
            for (std::size_t index = first; index < last; ++index) {
                if (stop.load(std::memory_order_relaxed)) return;
                work(index);
            }
        }
    };
    // At least one thread, even for zero jobs, and never more than there are indexes.
    const std::size_t threads = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(count, 1));
    // Destroying these joins them, so the call returns only after every helper has left `next` and
    // `run`.
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(run);
    run();
}

}  // namespace marrowvale_tool
