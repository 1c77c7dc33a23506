// SPDX-License-Identifier: MIT
// Comparing what stands at a name with the bytes it should hold: sizes, then the bytes a piece at
// a time (a difference in a later piece, or in the last byte, counts); a symlink, a fifo or a
// folder at the name differs without being followed, opened or waited on.

#include <marrowvale_tool/file_compare.hpp>

#include "test_text.hpp"

#include <marrowvale_test_support/temp_path.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace marrowvale_tool_test {
namespace {

using marrowvale_tool::Comparison;
namespace fs = std::filesystem;

// Larger than several pieces of the comparison, and not a whole number of them.
std::vector<std::uint8_t> large_bytes() {
    // The last index is 300'000, which the last_byte_changed case uses, so a new size here needs a
    // new offset there.
    std::vector<std::uint8_t> bytes(300'001);
    // The cast keeps the low eight bits: byte 20 is 260, stored as 4. As 13 is odd, the values
    // repeat only every 256 bytes, so neighbouring bytes always differ.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13);
    return bytes;
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are out of its
    // buffer before anything compares the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Works on its own copy and keeps the length, so only the content can tell the result apart.
// Flipping the top bit changes a byte whatever it holds: the one at 200'000 goes from 0x40 to
// 0xC0. An offset past the end throws from at().
std::vector<std::uint8_t> changed_at(std::vector<std::uint8_t> bytes, std::size_t at) {
    bytes.at(at) ^= 0x80;
    return bytes;
}

struct CompareCase {
    const char* name;
    // Makes what stands at `path`; `beside` is a path it may use as well.
    std::function<void(const fs::path& path, const fs::path& beside)> make;
    Comparison expected;
};

class CompareWithBytes : public ::testing::TestWithParam<CompareCase> {};

// Each case gets a fresh folder, fills it through make, and only then has "name" looked up
// relative to the folder's descriptor. The expected bytes are the same for every case, so the
// outcome depends on what make left there.
TEST_P(CompareWithBytes, SaysWhatStandsAtTheName) {
    const marrowvale_test_support::TempDir folder;
    GetParam().make(folder.file("name"), folder.file("beside"));
    const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failed open ends the test here, before a bad descriptor reaches the comparison or close.
    ASSERT_GE(fd, 0);
    const auto result = marrowvale_tool::compare_with_bytes(fd, "name", large_bytes());
    ::close(fd);
    EXPECT_EQ(result.outcome, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    FileCompare, CompareWithBytes,
    ::testing::Values(
        CompareCase{"nothing", [](const fs::path&, const fs::path&) {}, Comparison::Absent},
        CompareCase{"the_same_bytes",
                    [](const fs::path& path, const fs::path&) { write_bytes(path, large_bytes()); },
                    Comparison::Identical},
        CompareCase{"one_byte_short",
                    [](const fs::path& path, const fs::path&) {
                        std::vector<std::uint8_t> bytes = large_bytes();
                        // The 300'000 bytes left all match, so only the length gives this file
                        // away.
                        bytes.pop_back();
                        write_bytes(path, bytes);
                    },
                    Comparison::Differs},
        CompareCase{"first_byte_changed",
                    [](const fs::path& path, const fs::path&) {
                        write_bytes(path, changed_at(large_bytes(), 0));
                    },
                    Comparison::Differs},
        CompareCase{"a_byte_of_a_later_piece_changed",
                    [](const fs::path& path, const fs::path&) {
                        write_bytes(path, changed_at(large_bytes(), 200'000));
                    },
                    Comparison::Differs},
        CompareCase{"last_byte_changed",
                    [](const fs::path& path, const fs::path&) {
                        // This is the last valid index. A comparison that dropped the final,
                        // partly filled piece would call the files identical.
                        write_bytes(path, changed_at(large_bytes(), 300'000));
                    },
                    Comparison::Differs},
        CompareCase{"a_symlink_to_the_same_bytes",
                    [](const fs::path& path, const fs::path& beside) {
                        // The target holds exactly the expected bytes, so following the link would
                        // give Identical and fail the case.
                        write_bytes(beside, large_bytes());
                        fs::create_symlink(beside, path);
                    },
                    Comparison::Differs},
        CompareCase{
            "a_dangling_symlink",
            [](const fs::path& path, const fs::path& beside) { fs::create_symlink(beside, path); },
            Comparison::Differs},
        CompareCase{"a_fifo",
                    [](const fs::path& path, const fs::path&) {
                        // Nothing ever opens the fifo for writing, so a plain blocking open for
                        // reading would hang the test. A failed assertion here leaves only this
                        // lambda; the test body carries on.
                        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                    },
                    Comparison::Differs},
        CompareCase{"a_folder",
                    [](const fs::path& path, const fs::path&) { fs::create_directory(path); },
                    Comparison::Differs}),
    case_name<CompareCase>);

// Both sides are named relative to the same folder descriptor, and "original" is always the file
// compared against.
TEST(FileCompare, AFileAgainstAnotherFile) {
    const marrowvale_test_support::TempDir folder;
    write_bytes(folder.file("original"), large_bytes());
    write_bytes(folder.file("copy"), large_bytes());
    write_bytes(folder.file("other"), changed_at(large_bytes(), 250'000));
    // A hard link is a second name for the same regular file, so it counts as identical, while the
    // symlink below differs although it leads to the same bytes.
    fs::create_hard_link(folder.file("original"), folder.file("link"));
    fs::create_symlink(folder.file("original"), folder.file("symlink"));
    const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const struct {
        const char* name;
        Comparison expected;
    } cases[] = {{"link", Comparison::Identical},
                 {"copy", Comparison::Identical},
                 {"other", Comparison::Differs},
                 {"symlink", Comparison::Differs},
                 {"nothing", Comparison::Absent}};
    // EXPECT rather than ASSERT lets the remaining names run after a mismatch and still reaches
    // the close; the streamed name tells which one failed.
    for (const auto& c : cases) {
        EXPECT_EQ(marrowvale_tool::compare_with_file(fd, c.name, fd, "original").outcome,
                  c.expected)
            << c.name;
    }
    ::close(fd);
}

}  // namespace
}  // namespace marrowvale_tool_test
