// SPDX-License-Identifier: MIT
#include <marrowvale_tool/interrupts.hpp>

namespace marrowvale_tool {

namespace {

// Signal handlers can reach only what is static; a lock-free atomic is safe to set there.
std::atomic<bool> stop_flag{false};
volatile std::sig_atomic_t last_signal = 0;
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_interrupt(int signal) {
    last_signal = signal;
    stop_flag.store(true);
}

}  // namespace

InterruptGuard::InterruptGuard() {
    stop_flag.store(false);
    last_signal = 0;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
        ::sigaction(SIGNALS[i], &action, &previous_[i]);
        // A signal the program was started ignoring (nohup, a background job) stays ignored.
        if (previous_[i].sa_handler == SIG_IGN) ::sigaction(SIGNALS[i], &previous_[i], nullptr);
    }
}

InterruptGuard::~InterruptGuard() {
    for (std::size_t i = 0; i < SIGNALS.size(); ++i)
        ::sigaction(SIGNALS[i], &previous_[i], nullptr);
}

std::atomic<bool>& InterruptGuard::stop_requested() { return stop_flag; }

int InterruptGuard::caught_signal() const { return last_signal; }

int InterruptGuard::exit_status(int status) const {
    return last_signal != 0 ? 128 + last_signal : status;
}

}  // namespace marrowvale_tool
