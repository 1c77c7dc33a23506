#pragma once

#include <array>
#include <atomic>
#include <csignal>

namespace marrowvale_tool {

// While a pass runs, an interrupt (SIGINT, SIGTERM, SIGHUP) asks the pass to stop instead of
// killing the program at once: files being written finish or vanish, and the progress line is
// erased. Once the guard is released the program ends as the signal would have ended it.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // Set by an interrupt; the pass may set it too, to stop for reasons of its own.
    std::atomic<bool>& stop_requested();

private:
    static constexpr std::array<int, 3> SIGNALS = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> previous_{};
};

}  // namespace marrowvale_tool
