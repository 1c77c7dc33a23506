// SPDX-License-Identifier: MIT
#include <marrowvale_tool/console.hpp>

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace marrowvale_tool {

namespace {

// Back to the start of the line, and clear it.
constexpr std::string_view ERASE_LINE = "\r\x1b[K";

}  // namespace

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A write may take only part of the bytes: if 4 of 10 are taken, the next round offers the
        // other 6.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            // A descriptor left non-blocking by whoever started us: wait until it takes more.
            pollfd ready{fd, POLLOUT, 0};
            // An interrupted poll is no failure: the loop goes back to write, which says whether
            // the descriptor is still full.
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
            continue;
        }
        return errno;
    }
    return 0;
}

Console::Console()
    : stdout_is_terminal_(::isatty(STDOUT_FILENO) == 1),
      stderr_is_terminal_(::isatty(STDERR_FILENO) == 1) {}

void Console::error_line(std::string_view line) {
    std::string whole(line);
    whole.push_back('\n');
    // Held over both the erasing and the writing, so that no progress line from another thread
    // lands between them.
    std::lock_guard lock(mutex_);
    erase_locked();
    write_all(STDERR_FILENO, whole);
}

void Console::show_progress(std::string_view line) {
    // Returning before progress_visible_ is set also keeps erase_locked from writing its escape
    // sequence into a redirected log.
    if (!stderr_is_terminal_) return;
    std::string whole(ERASE_LINE);
    whole.append(line);
    std::lock_guard lock(mutex_);
    write_all(STDERR_FILENO, whole);
    progress_visible_ = true;
}

void Console::erase_progress() {
    std::lock_guard lock(mutex_);
    erase_locked();
}

// The caller must hold mutex_, which guards progress_visible_ and the order of the writes.
void Console::erase_locked() {
    if (!progress_visible_) return;
    write_all(STDERR_FILENO, ERASE_LINE);
    progress_visible_ = false;
}

}  // namespace marrowvale_tool
