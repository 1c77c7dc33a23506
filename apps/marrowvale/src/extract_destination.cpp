// SPDX-License-Identifier: MIT
#include "extract_destination.hpp"

#include "display.hpp"

#include <marrowvale_selections/file_name.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace marrowvale_tool {

using marrowvale_selections::type_folder_name;
using marrowvale_selections::type_of;

namespace {

// Errors making a type folder in DIR, or DIR itself, that say DIR takes no file at all.
bool takes_no_file(int error) { return ends_the_pass(error) || error == EACCES || error == EPERM; }

// What stands at a name instead of a folder, in words.
std::string_view kind_of(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "of an unknown kind";
}

}  // namespace

bool ends_the_pass(int error) {
    return error == ENOSPC || error == EDQUOT || error == EROFS || error == EIO;
}

bool ExtractDestination::open(std::span<const marrowvale_dat::DatFileEntry> entries) {
    // A file past the size limit fails with EFBIG, named and counted like any failed write,
    // instead of the signal ending the program halfway through it with no summary.
    std::signal(SIGXFSZ, SIG_IGN);
    std::error_code error;
    std::filesystem::create_directories(to_, error);
    if (error) {
        std::error_code ignored;
        if (std::filesystem::exists(to_, ignored)) {
            context_.report(to_, "exists and is not a folder");
            return false;
        }
        return takes_nothing_because("cannot make the folder: " + error.message());
    }
    // DIR itself is followed where it is a link: the user named it.
    destination_ =
        marrowvale_common::FileDescriptor(::open(to_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (destination_.fd() < 0) {
        return takes_nothing_because("cannot open the folder: " + system_message(errno));
    }
    for (const marrowvale_dat::DatFileEntry& entry : entries) {
        TypeFolder& folder = folders_[type_of(entry.id)];
        if (folder.writer || !folder.unusable.empty()) continue;
        if (const int made = open_type_folder(type_of(entry.id), folder); made != 0) {
            return takes_nothing_because("cannot write in the folder: " + system_message(made));
        }
    }
    return true;
}

std::filesystem::path ExtractDestination::path_of(std::uint32_t id) const {
    return to_ / marrowvale_selections::file_path(id);
}

std::vector<Failure> ExtractDestination::unusable_folders() const {
    std::vector<Failure> lines;
    for (const auto& [type, folder] : folders_) {
        const std::uint64_t lost = folder.lost.load();
        if (lost == 0) continue;
        const std::string why = folder.writer
                                    ? "cannot write in the folder: " + system_message(EACCES)
                                    : folder.unusable;
        lines.push_back({std::uint32_t{type} << 24, to_ / type_folder_name(type),
                         fmt::format("{}; its {} {} not written", why, lost,
                                     lost == 1 ? "file was" : "files were"),
                         std::nullopt});
    }
    return lines;
}

// DIR cannot take a single file: said once, naming it; true, for the summary still follows.
bool ExtractDestination::takes_nothing_because(const std::string& reason) {
    context_.report(to_, reason);
    takes_nothing_ = true;
    return true;
}

// Opens DIR/TT, made when missing, and never through a symbolic link: the archive names the
// folder, and what else stands there is kept. 0, or the errno when DIR takes no folder at all.
int ExtractDestination::open_type_folder(std::uint8_t type, TypeFolder& folder) {
    const std::string name = type_folder_name(type);
    if (::mkdirat(destination_.fd(), name.c_str(), 0777) != 0) {
        const int error = errno;
        if (error != EEXIST) {
            if (takes_no_file(error)) return error;
            folder.unusable = "cannot make or open the folder: " + system_message(error);
            return 0;
        }
        folder.existed = true;
    }
    folder.folder = marrowvale_common::FileDescriptor(
        ::openat(destination_.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.folder.fd() < 0) {
        const int error = errno;
        struct stat there {};
        if ((error == ELOOP || error == ENOTDIR) &&
            ::fstatat(destination_.fd(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(there.st_mode)) {
            folder.unusable = fmt::format("not a folder ({}), kept", kind_of(there.st_mode));
        } else {
            folder.unusable = "cannot make or open the folder: " + system_message(error);
        }
        return 0;
    }
    folder.writer = std::make_unique<FolderWriter>(folder.folder.fd(), force_);
    return 0;
}

}  // namespace marrowvale_tool
