#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace marrowvale_tool {

// Runs work(index) for every index below `count` on `jobs` threads, the calling thread being one
// of them. Threads take the next indexes a few at a time, so a slow file holds up no other.
// Once `stop` is set no further index is started.
void for_each_index(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                    const std::atomic<bool>& stop);

}  // namespace marrowvale_tool
