// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_tool/console.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace marrowvale_tool {

// The progress line of a long pass: files done of the total, bytes, and the rate. Shown on
// standard error only when it is a terminal, redrawn a few times a second by a thread of its own,
// and erased when the pass ends. Workers count their files from any thread.
class Progress {
public:
    Progress(Console& console, std::string verb, std::uint64_t total_files);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress();

    void file_done(std::uint64_t bytes) {
        bytes_.fetch_add(bytes, std::memory_order_relaxed);
        done_.fetch_add(1, std::memory_order_relaxed);
    }

    // Stops redrawing and erases the line; the destructor does it too.
    void finish();

private:
    std::string line() const;
    void redraw_until_finished();

    Console& console_;
    std::string verb_;
    std::uint64_t total_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> bytes_{0};
    std::mutex mutex_;
    std::condition_variable finished_signal_;
    bool finished_ = false;
    std::thread redrawer_;
};

}  // namespace marrowvale_tool
