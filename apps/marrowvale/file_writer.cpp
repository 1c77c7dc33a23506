#include <file_writer.hpp>

#include <console.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace marrowvale_tool {

namespace {

// A name no extracted file has (those are 8 hexadecimal digits and ".bin"), unique to this
// process and this file.
std::string temporary_name(const std::string& name) {
    return fmt::format(".{}.{}.partial", name, ::getpid());
}

}  // namespace

FolderWriter::FolderWriter(int folder, bool replace) : folder_(folder), replace_(replace) {}

WriteResult FolderWriter::write(const std::string& name,
                                std::span<const std::uint8_t> bytes) const {
    const std::string temporary = temporary_name(name);
    constexpr int FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::openat(folder_, temporary.c_str(), FLAGS, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Left by an earlier run of this process id that was killed: ours to replace.
        ::unlinkat(folder_, temporary.c_str(), 0);
        fd = ::openat(folder_, temporary.c_str(), FLAGS, 0666);
    }
    if (fd < 0) return {WriteOutcome::Failed, errno};

    int error = write_all(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                               bytes.size()));
    // A failure that only close reports is still a failure to write the file.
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
