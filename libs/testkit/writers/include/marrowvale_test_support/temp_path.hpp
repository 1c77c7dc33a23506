// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string_view>

namespace marrowvale_test_support {

// A fresh empty directory under the system's temporary directory, removed with everything in it
// when this goes out of scope. Throws std::runtime_error when none can be made.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A path inside the directory; nothing is created there.
    std::filesystem::path file(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A fresh, empty file under the system's temporary directory (created exclusively, so no two
// holders share a path), removed when this goes out of scope.
class TempFile {
public:
    explicit TempFile(std::string_view suffix = ".dat");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace marrowvale_test_support
