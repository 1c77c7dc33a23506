// SPDX-License-Identifier: MIT
#include <marrowvale_common/entry_exists.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Fills one temporary directory with a file, a directory, a link to the file and a link to a
// missing name, then asks entry_exists about each and about the missing name itself.
TEST(EntryExists, CountsAnyEntryAndFollowsSymbolicLinks) {
    std::string pattern = (fs::temp_directory_path() / "entry_exists_XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern must be writable and holds the real name
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir(pattern);
    std::ofstream(dir / "file") << "x";
    fs::create_directory(dir / "directory");
    fs::create_symlink(dir / "file", dir / "link");
    fs::create_symlink(dir / "nothing", dir / "dangling");

    using marrowvale_common::entry_exists;
    EXPECT_TRUE(entry_exists(dir / "file"));
    EXPECT_TRUE(entry_exists(dir / "directory"));
    EXPECT_TRUE(entry_exists(dir / "link"));
    EXPECT_FALSE(entry_exists(dir / "dangling"));
    EXPECT_FALSE(entry_exists(dir / "nothing"));
    fs::remove_all(dir);
}

}  // namespace
