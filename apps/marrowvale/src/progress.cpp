// SPDX-License-Identifier: MIT
#include "progress.hpp"

#include <fmt/format.h>

#include <system_error>

namespace marrowvale_tool {

namespace {

// Draws a progress line and keeps it current while other threads count files through atomics. The
// constructor draws it once and, on a terminal, starts a thread that redraws it about every 100
// ms. finish sets finished_ under mutex_, wakes that thread, joins it and then erases the line.
constexpr auto REDRAW_EVERY = std::chrono::milliseconds(100);

std::string megabytes(double bytes) { return fmt::format("{:.1f} MB", bytes / 1e6); }

}  // namespace

Progress::Progress(Console& console, std::string verb, std::uint64_t total_files)
    : console_(console), verb_(std::move(verb)), total_(total_files) {
    if (!console_.stderr_is_terminal()) return;
    console_.show_progress(line());
    try {
        redrawer_ = std::thread([this] { redraw_until_finished(); });
    } catch (const std::system_error&) {
        // Without a thread of its own the line stays as first drawn; the pass needs none.
    }
}

Progress::~Progress() { finish(); }

void Progress::finish() {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        finished_ = true;
    }
    finished_signal_.notify_all();
    // Joined before the erase, or a late redraw could put the line back.
    if (redrawer_.joinable()) redrawer_.join();
    console_.erase_progress();
}

void Progress::redraw_until_finished() {
    std::unique_lock lock(mutex_);
    // The predicate makes a finish that came before the wait count too; a timeout returns false
    // and leads to a redraw.
    while (!finished_signal_.wait_for(lock, REDRAW_EVERY, [this] { return finished_; })) {
        console_.show_progress(line());
    }
}

std::string Progress::line() const {
    const std::uint64_t bytes = bytes_.load(std::memory_order_relaxed);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0.0;
    return fmt::format("{}: {}/{} files, {}, {}/s", verb_, done_.load(std::memory_order_relaxed),
                       total_, megabytes(static_cast<double>(bytes)), megabytes(rate));
}

}  // namespace marrowvale_tool
