// SPDX-License-Identifier: MIT
#include "open_failure.hpp"

#include <fmt/format.h>

#include <linux/magic.h>
#include <sys/vfs.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace marrowvale_tool {

namespace {

// What the file is when it is not a regular one. Reading a device or a FIFO may never end, or
// take bytes that another reader was waiting for.
std::optional<std::string_view> irregular_kind(mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a file of another kind";
}

// Where the file lies when the kernel makes it as it is read: its length is 0 or a guess, and two
// reads of the same bytes may differ.
std::optional<std::string_view> made_as_read(const struct statfs& file_system) {
    static constexpr std::array<std::pair<std::uint32_t, std::string_view>, 4> FILE_SYSTEMS{{
        {PROC_SUPER_MAGIC, "/proc"},
        {SYSFS_MAGIC, "/sys"},
        {DEBUGFS_MAGIC, "/sys"},
        {TRACEFS_MAGIC, "/sys"},
    }};
    for (const auto& [type, under] : FILE_SYSTEMS) {
        if (static_cast<std::uint32_t>(file_system.f_type) == type) return under;
    }
    return std::nullopt;
}

// The refusal of a file whose file system is `file_system`, when it could be had.
std::optional<std::string> refusal_of(const struct stat& metadata,
                                      const std::optional<struct statfs>& file_system) {
    // A folder is left to the open, whose first read fails at once with words of its own.
    if (S_ISDIR(metadata.st_mode)) return std::nullopt;
    if (const auto kind = irregular_kind(metadata.st_mode)) {
        return fmt::format("not a regular file ({})", *kind);
    }
    if (const auto under = file_system ? made_as_read(*file_system) : std::nullopt) {
        return fmt::format(
            "not a regular file (a file under {}, which the kernel makes as it is read)", *under);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> refusal_before_reading(const std::filesystem::path& path,
                                                  const struct stat& metadata) {
    struct statfs file_system {};
    return refusal_of(metadata, ::statfs(path.c_str(), &file_system) == 0
                                    ? std::optional(file_system)
                                    : std::nullopt);
}

std::optional<std::string> refusal_before_reading(int descriptor, const struct stat& metadata) {
    struct statfs file_system {};
    return refusal_of(metadata, ::fstatfs(descriptor, &file_system) == 0
                                    ? std::optional(file_system)
                                    : std::nullopt);
}

std::optional<std::string> header_misfit(const marrowvale_dat::DatHeader& header,
                                         std::uint64_t length) {
    // A root_offset of 0 is an empty directory, whatever the file's length.
    if (header.root_offset != 0 && header.root_offset >= length) {
        return fmt::format("root_offset 0x{:08X} beyond the file's {} bytes", header.root_offset,
                           length);
    }
    if (header.block_size > length) {
        return fmt::format("block_size 0x{:08X} larger than the file's {} bytes", header.block_size,
                           length);
    }
    return std::nullopt;
}

std::string open_failure_message(const marrowvale_dat::DatError& error,
                                 const marrowvale_dat::DatHeader* header, std::uint64_t length) {
    std::string message = marrowvale_dat::error::message(error);
    if (header == nullptr) return message;
    if (const auto what = header_misfit(*header, length)) {
        message +=
            fmt::format("; not an archive of this kind, or its header is damaged ({})", *what);
    }
    return message;
}

}  // namespace marrowvale_tool
