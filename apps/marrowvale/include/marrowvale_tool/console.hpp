// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace marrowvale_tool {

// Writes every byte of `bytes` to `fd`, continuing short writes and waiting out interrupted and
// non-blocking ones; 0, or the errno of the write that failed.
int write_all(int fd, std::string_view bytes);

// Standard error, and the terminal that standard output and standard error may share. A progress
// line may stand on standard error when it is a terminal; it is erased before any other output
// reaches a terminal, so it is never left among other lines, and it is never written elsewhere.
class Console {
public:
    Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool stdout_is_terminal() const { return stdout_is_terminal_; }
    bool stderr_is_terminal() const { return stderr_is_terminal_; }

    // One whole line on standard error (the newline is added). A failure to write it is ignored:
    // there is nowhere left to report it.
    void error_line(std::string_view line);

    // Runs `write`, which writes to standard output, while no progress line stands on a terminal
    // it could mix with.
    template <class Write>
    auto with_progress_erased(Write&& write) {
        if (!stdout_is_terminal_) return write();
        std::lock_guard lock(mutex_);
        erase_locked();
        return write();
    }

    // Replaces the progress line with `line`; nothing unless standard error is a terminal.
    void show_progress(std::string_view line);
    // Erases the progress line, if one stands.
    void erase_progress();

private:
    void erase_locked();

    std::mutex mutex_;
    bool progress_visible_ = false;
    bool stdout_is_terminal_ = false;
    bool stderr_is_terminal_ = false;
};

}  // namespace marrowvale_tool
