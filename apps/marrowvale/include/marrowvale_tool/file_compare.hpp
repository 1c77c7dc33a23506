// SPDX-License-Identifier: MIT
#pragma once

// Whether a file already at a name in a folder holds given bytes: what lets extract leave a file
// that is right as it is and never keep one that is wrong.

#include <cstdint>
#include <span>
#include <string>

namespace marrowvale_tool {

enum class Comparison : std::uint8_t {
    Absent,     // nothing has that name
    Identical,  // a regular file with exactly those bytes
    Differs,    // anything else: other bytes, or not a regular file (a symlink is never followed)
    Failed,     // it could not be read: `error` holds the errno
};

struct CompareResult {
    Comparison outcome = Comparison::Absent;
    int error = 0;
};

// The file `name` of the open folder `folder` against `bytes`: sizes first, then the bytes a
// piece at a time, so a large file is never read whole into memory.
CompareResult compare_with_bytes(int folder, const std::string& name,
                                 std::span<const std::uint8_t> bytes);

// The file `name` of `folder` against the regular file `original` of `original_folder`:
// Identical when both names are the same file, or their bytes are alike.
CompareResult compare_with_file(int folder, const std::string& name, int original_folder,
                                const std::string& original);

}  // namespace marrowvale_tool
