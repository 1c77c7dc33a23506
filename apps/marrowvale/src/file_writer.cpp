// SPDX-License-Identifier: MIT
#include <marrowvale_tool/file_writer.hpp>

#include <marrowvale_tool/console.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace marrowvale_tool {

namespace {

// A name no extracted file has (those are 8 hexadecimal digits and ".bin"), unique to this
// process and this file.
std::string temporary_name(const std::string& name) {
    return fmt::format(".{}.{}.partial", name, ::getpid());
}

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The errors of a file system (or kernel) that has no unnamed files.
bool no_unnamed_files(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

// Every byte of `bytes`, then the modification time, which the writes would otherwise move on;
// 0, or the errno.
int write_contents(int fd, std::span<const std::uint8_t> bytes,
                   std::optional<std::time_t> modified) {
    if (const int error = write_all(fd, as_chars(bytes)); error != 0) return error;
    if (!modified) return 0;
    const std::array<timespec, 2> times{timespec{0, UTIME_OMIT}, timespec{*modified, 0}};
    return ::futimens(fd, times.data()) == 0 ? 0 : errno;
}

}  // namespace

FolderWriter::FolderWriter(int folder, bool replace, TemporaryFiles temporary)
    : folder_(folder), replace_(replace), temporary_(temporary) {}

WriteResult FolderWriter::write(const std::string& name, std::span<const std::uint8_t> bytes,
                                std::optional<std::time_t> modified) const {
    if (temporary_.load(std::memory_order_relaxed) == TemporaryFiles::Unnamed) {
        const int fd = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) return write_unnamed(fd, name, bytes, modified);
        if (!no_unnamed_files(errno)) return {WriteOutcome::Failed, errno};
        temporary_.store(TemporaryFiles::Named, std::memory_order_relaxed);
    }
    return write_named(name, bytes, modified);
}

WriteResult FolderWriter::write_unnamed(int fd, const std::string& name,
                                        std::span<const std::uint8_t> bytes,
                                        std::optional<std::time_t> modified) const {
    // Until it is linked the file has no name: closing it on any failure removes it.
    int error = write_contents(fd, bytes, modified);
    if (error == 0) error = link_unnamed(fd, name);
    if (error == EEXIST && replace_) {
        // A link cannot replace: link under a temporary name, then rename over the old file.
        const std::string temporary = temporary_name(name);
        ::unlinkat(folder_, temporary.c_str(), 0);
        error = link_unnamed(fd, temporary);
        if (error == 0) {
            ::close(fd);
            return move_into_place(temporary, name);
        }
    }
    if (error != 0) {
        ::close(fd);
        if (error == EEXIST) return {WriteOutcome::Kept, 0};
        return {WriteOutcome::Failed, error};
    }
    // A failure that only close reports is still a failure to write the file.
    if (::close(fd) != 0 && errno != EINTR) {
        error = errno;
        ::unlinkat(folder_, name.c_str(), 0);
        return {WriteOutcome::Failed, error};
    }
    return {};
}

WriteResult FolderWriter::link(int original_folder, const std::string& original,
                               const std::string& name) const {
    if (::linkat(original_folder, original.c_str(), folder_, name.c_str(), 0) == 0) return {};
    if (errno != EEXIST) return {WriteOutcome::Failed, errno};
    if (!replace_) return {WriteOutcome::Kept, 0};
    // A link cannot replace: link under a temporary name, then rename over the old file.
    const std::string temporary = temporary_name(name);
    ::unlinkat(folder_, temporary.c_str(), 0);
    if (::linkat(original_folder, original.c_str(), folder_, temporary.c_str(), 0) != 0) {
        return {WriteOutcome::Failed, errno};
    }
    const WriteResult result = move_into_place(temporary, name);
    // A rename onto another name of the same file does nothing, and leaves the temporary name.
    ::unlinkat(folder_, temporary.c_str(), 0);
    return result;
}

int FolderWriter::link_unnamed(int fd, const std::string& name) const {
    if (!link_through_proc_.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folder_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        // Kernels that let only privileged callers link by descriptor refuse it so.
        if (errno != ENOENT && errno != EPERM) return errno;
        link_through_proc_.store(true, std::memory_order_relaxed);
    }
    const std::string path = fmt::format("/proc/self/fd/{}", fd);
    if (::linkat(AT_FDCWD, path.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

WriteResult FolderWriter::write_named(const std::string& name, std::span<const std::uint8_t> bytes,
                                      std::optional<std::time_t> modified) const {
    const std::string temporary = temporary_name(name);
    constexpr int FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::openat(folder_, temporary.c_str(), FLAGS, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Left by an earlier run of this process id that was killed: ours to replace.
        ::unlinkat(folder_, temporary.c_str(), 0);
        fd = ::openat(folder_, temporary.c_str(), FLAGS, 0666);
    }
    if (fd < 0) return {WriteOutcome::Failed, errno};

    int error = write_contents(fd, bytes, modified);
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error != 0) {
        ::unlinkat(folder_, temporary.c_str(), 0);
        return {WriteOutcome::Failed, error};
    }
    return move_into_place(temporary, name);
}

WriteResult FolderWriter::move_into_place(const std::string& temporary,
                                          const std::string& name) const {
    if (replace_) {
        if (::renameat(folder_, temporary.c_str(), folder_, name.c_str()) == 0) return {};
    } else if (!link_instead_of_rename_.load(std::memory_order_relaxed)) {
        if (::renameat2(folder_, temporary.c_str(), folder_, name.c_str(), RENAME_NOREPLACE) == 0) {
            return {};
        }
        if (errno == EINVAL) link_instead_of_rename_.store(true, std::memory_order_relaxed);
    }
    if (!replace_ && link_instead_of_rename_.load(std::memory_order_relaxed)) {
        // A link, like the rename above, fails when the name exists.
        if (::linkat(folder_, temporary.c_str(), folder_, name.c_str(), 0) == 0) {
            ::unlinkat(folder_, temporary.c_str(), 0);
            return {};
        }
    }
    const int error = errno;
    ::unlinkat(folder_, temporary.c_str(), 0);
    if (error == EEXIST && !replace_) return {WriteOutcome::Kept, 0};
    return {WriteOutcome::Failed, error};
}

}  // namespace marrowvale_tool
