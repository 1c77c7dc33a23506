// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <atomic>
#include <csignal>

namespace marrowvale_tool {

// While a pass runs, an interrupt (SIGINT, SIGTERM, SIGHUP) asks the pass to stop instead of
// killing the program at once: files being written finish or vanish, the progress line is
// erased, and the program says what it did before it ends with the status a shell gives a
// program the signal ended (exit_status).
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // Set by an interrupt; the pass may set it too, to stop for reasons of its own.
    std::atomic<bool>& stop_requested();
    // The interrupt that stopped the pass, or 0.
    int caught_signal() const;
    // 128 plus the signal when one was caught (130 for Ctrl-C), else `status`.
    int exit_status(int status) const;

private:
    static constexpr std::array<int, 3> SIGNALS = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> previous_{};
};

}  // namespace marrowvale_tool
