// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

#include <utility>

namespace marrowvale_common {

// An open file descriptor, closed when released; moves, never copies. -1 holds nothing.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            close_held();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close_held(); }

    int fd() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }

private:
    // Nothing is written through a descriptor held here, so a failed close loses nothing.
    // Not const, though it changes no member: it ends what the descriptor holds.
    void close_held() noexcept {  // NOLINT(readability-make-member-function-const)
        if (fd_ >= 0) ::close(fd_);
    }

    int fd_ = -1;
};

}  // namespace marrowvale_common
