#pragma once

#include <atomic>
#include <cstdint>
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

// Writes whole files into one open folder. Each file is written under a temporary name in the
// same folder and renamed to its own name only once every byte is written and the file is
// closed, so no file of that name is ever seen part-written; on any failure the temporary file is
// removed. Without `replace`, a file that exists is kept, and the check is made by the rename
// itself, so that nothing written at the same time by another program is lost either. Safe to use
// from many threads at once.
class FolderWriter {
public:
    // `folder` stays owned by the caller and open while this is used.
    FolderWriter(int folder, bool replace);

    WriteResult write(const std::string& name, std::span<const std::uint8_t> bytes) const;

private:
    WriteResult move_into_place(const std::string& temporary, const std::string& name) const;

    int folder_;
    bool replace_;
    // Set once the file system turns down renames that refuse to replace; links serve then.
    mutable std::atomic<bool> link_instead_of_rename_{false};
};

}  // namespace marrowvale_tool
