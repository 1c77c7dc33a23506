// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace marrowvale_fuzz {

// Bytes in an anonymous in-memory file (memfd), reachable by path as /proc/self/fd/N, so that an
// archive reader opens them as it opens any file: mapped or by positional reads. Closed when
// released. Aborts when the kernel refuses: the fuzz run is meaningless then.
class MemoryFile {
public:
    explicit MemoryFile(std::span<const std::uint8_t> bytes);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace marrowvale_fuzz
