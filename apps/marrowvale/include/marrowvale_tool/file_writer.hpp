// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>

namespace marrowvale_tool {

enum class WriteOutcome : std::uint8_t {
    Written,
    Kept,    // a file of that name exists, and replacing was not asked for
    Failed,  // `error` holds the errno
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Written;
    int error = 0;
};

// How a file is kept out of sight until it is whole.
enum class TemporaryFiles : std::uint8_t {
    // A file without a name in the folder (O_TMPFILE), linked under its name once written: one
    // directory entry made per file, and nothing left behind even if the program is killed.
    Unnamed,
    // A file under a temporary name, renamed: for file systems without unnamed files.
    Named,
};

// Writes whole files into one open folder. A file gets its name only once every byte is written,
// so no file of that name is ever seen part-written, and on any failure nothing of it remains.
// Without `replace`, a file that exists is kept; the check is made by the link or rename itself,
// so that nothing written at the same time by another program is lost either. Safe to use from
// many threads at once.
class FolderWriter {
public:
    // `folder` stays owned by the caller and open while this is used. Unnamed files fall back to
    // named ones where the file system has none.
    FolderWriter(int folder, bool replace, TemporaryFiles temporary = TemporaryFiles::Unnamed);

    // With `modified`, the file has that modification time before it gets its name, so it is
    // never seen with another.
    WriteResult write(const std::string& name, std::span<const std::uint8_t> bytes,
                      std::optional<std::time_t> modified = {}) const;
    // Makes `name` a hard link to the file `original` of the folder `original_folder`, kept or
    // replaced as write() would; Failed with ENOENT when `original` does not exist.
    WriteResult link(int original_folder, const std::string& original,
                     const std::string& name) const;

private:
    WriteResult write_unnamed(int fd, const std::string& name, std::span<const std::uint8_t> bytes,
                              std::optional<std::time_t> modified) const;
    WriteResult write_named(const std::string& name, std::span<const std::uint8_t> bytes,
                            std::optional<std::time_t> modified) const;
    // Links the unnamed file `fd` as `name`; 0 or the errno.
    int link_unnamed(int fd, const std::string& name) const;
    WriteResult move_into_place(const std::string& temporary, const std::string& name) const;

    int folder_;
    bool replace_;
    mutable std::atomic<TemporaryFiles> temporary_;
    // Set once linking by descriptor is refused; links then go through /proc/self/fd.
    mutable std::atomic<bool> link_through_proc_{false};
    // Set once the file system turns down renames that refuse to replace; links serve then.
    mutable std::atomic<bool> link_instead_of_rename_{false};
};

}  // namespace marrowvale_tool
