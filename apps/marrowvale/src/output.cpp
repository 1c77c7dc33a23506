// SPDX-License-Identifier: MIT
#include <marrowvale_tool/output.hpp>

#include <unistd.h>

#include <cerrno>

namespace marrowvale_tool {

namespace {

// Large enough that a listing of a hundred thousand files takes a hundred or so writes.
constexpr std::size_t BUFFER_SIZE = std::size_t{64} * 1024;

}  // namespace

StandardOutput::StandardOutput(Console& console)
    : console_(console), line_at_a_time_(console.stdout_is_terminal()) {
    buffer_.reserve(BUFFER_SIZE);
}

void StandardOutput::write(std::string_view bytes) {
    if (error_ != 0 || finished_) return;
    if (bytes.size() >= BUFFER_SIZE) {
        // Large pieces go straight out, without a copy into the buffer.
        flush();
        deliver(bytes);
        return;
    }
    buffer_.append(bytes);
    if (buffer_.size() >= BUFFER_SIZE ||
        (line_at_a_time_ && bytes.find('\n') != std::string_view::npos)) {
        flush();
    }
}

void StandardOutput::flush() {
    if (buffer_.empty()) return;
    deliver(buffer_);
    buffer_.clear();
}

void StandardOutput::deliver(std::string_view bytes) {
    if (error_ != 0) return;
    error_ = console_.with_progress_erased([&] { return write_all(STDOUT_FILENO, bytes); });
}

int StandardOutput::finish() {
    if (finished_) return error_;
    flush();
    finished_ = true;
    // Some file systems report a failed write only when the file is closed. EINTR from close
    // leaves the descriptor closed on Linux, and nothing was lost.
    if (::close(STDOUT_FILENO) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
    return error_;
}

}  // namespace marrowvale_tool
