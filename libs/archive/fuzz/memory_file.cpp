// SPDX-License-Identifier: MIT
#include "memory_file.hpp"

#include "fuzz_failure.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace marrowvale_fuzz {

// Copies the bytes into an unnamed kernel file and derives its path from the descriptor number, so
// the path works only until the destructor closes that descriptor.
MemoryFile::MemoryFile(std::span<const std::uint8_t> bytes) {
    fd_ = ::memfd_create("marrowvale_fuzz", MFD_CLOEXEC);
    if (fd_ < 0) fail(std::string("memfd_create: ") + std::strerror(errno));
    std::size_t done = 0;
    // One write may take fewer bytes than asked, so each round resumes at `done`; empty input
    // skips the loop.
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) fail(std::string("writing the in-memory file: ") + std::strerror(errno));
        done += static_cast<std::size_t>(wrote);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { ::close(fd_); }

}  // namespace marrowvale_fuzz
