// SPDX-License-Identifier: MIT
// Writing whole files into a folder, with unnamed and with named temporary files: a new file, a
// file that exists (kept, or replaced when asked), a modification time given, links, a link at
// the temporary name, and a write that fails halfway; never a temporary or part-written file left
// behind, and nothing written through a link.

#include <marrowvale_tool/file_writer.hpp>

#include <marrowvale_test_support/temp_path.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace marrowvale_tool {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> files_in(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::directory_iterator(folder)) {
        std::ifstream in(item.path(), std::ios::binary);
        files[item.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

class FolderWriterTest : public ::testing::TestWithParam<TemporaryFiles> {
protected:
    FolderWriterTest() : fd_(::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderWriterTest() override { ::close(fd_); }

    FolderWriter writer(bool replace) const { return FolderWriter(fd_, replace, GetParam()); }

    marrowvale_test_support::TempDir folder_;
    int fd_;
};

TEST_P(FolderWriterTest, WritesNewFilesWhole) {
    const WriteResult result = writer(false).write("01000001.bin", bytes_of("first"));
    EXPECT_EQ(result.outcome, WriteOutcome::Written);
    EXPECT_EQ(writer(false).write("01000002.bin", {}).outcome, WriteOutcome::Written);
    EXPECT_EQ(files_in(folder_.path()), (std::map<std::string, std::string>{
                                            {"01000001.bin", "first"}, {"01000002.bin", ""}}));
}

TEST_P(FolderWriterTest, KeepsAnExistingFileUnlessReplacing) {
    std::ofstream(folder_.file("01000001.bin")) << "mine";
    EXPECT_EQ(writer(false).write("01000001.bin", bytes_of("theirs")).outcome, WriteOutcome::Kept);
    EXPECT_EQ(files_in(folder_.path()),
              (std::map<std::string, std::string>{{"01000001.bin", "mine"}}));

    EXPECT_EQ(writer(true).write("01000001.bin", bytes_of("theirs")).outcome,
              WriteOutcome::Written);
    EXPECT_EQ(files_in(folder_.path()),
              (std::map<std::string, std::string>{{"01000001.bin", "theirs"}}));
}

// The time is set before the file has its name, on both kinds of temporary file, and the last
// second an unsigned 32-bit count reaches (2106) is kept whole.
TEST_P(FolderWriterTest, GivesTheModificationTimeAsked) {
    for (const std::time_t modified :
         {std::time_t{0}, std::time_t{1600000000}, std::time_t{0xFFFFFFFF}}) {
        const std::string name = std::to_string(modified) + ".bin";
        ASSERT_EQ(writer(false).write(name, bytes_of("timed"), modified).outcome,
                  WriteOutcome::Written);
        struct stat metadata {};
        ASSERT_EQ(::stat(folder_.file(name).c_str(), &metadata), 0);
        EXPECT_EQ(metadata.st_mtim.tv_sec, modified);
        EXPECT_EQ(metadata.st_mtim.tv_nsec, 0);
    }
}

// Replacing a name that is already a link to the same file does nothing, and must leave no
// temporary name behind either.
TEST_P(FolderWriterTest, ReplacingALinkWithItselfLeavesNothingBehind) {
    ASSERT_EQ(writer(false).write("01000001.bin", bytes_of("linked")).outcome,
              WriteOutcome::Written);
    EXPECT_EQ(writer(false).link(fd_, "01000001.bin", "01000003.bin").outcome,
              WriteOutcome::Written);
    EXPECT_EQ(writer(false).link(fd_, "01000001.bin", "01000003.bin").outcome, WriteOutcome::Kept);
    EXPECT_EQ(writer(true).link(fd_, "01000001.bin", "01000003.bin").outcome,
              WriteOutcome::Written);
    EXPECT_EQ(files_in(folder_.path()),
              (std::map<std::string, std::string>{{"01000001.bin", "linked"},
                                                  {"01000003.bin", "linked"}}));
    EXPECT_TRUE(fs::equivalent(folder_.file("01000001.bin"), folder_.file("01000003.bin")));
}

// A link at the temporary name (left there, or planted) is replaced, never written through, on
// both kinds of temporary file: the unnamed one takes that name to replace a file that exists.
TEST_P(FolderWriterTest, ALinkAtTheTemporaryNameIsNotFollowed) {
    const marrowvale_test_support::TempDir elsewhere;
    const fs::path outside = elsewhere.file("outside");
    std::ofstream(outside) << "outside";
    std::ofstream(folder_.file("01000001.bin")) << "old";
    fs::create_symlink(outside,
                       folder_.file(".01000001.bin." + std::to_string(::getpid()) + ".partial"));

    EXPECT_EQ(writer(true).write("01000001.bin", bytes_of("new")).outcome, WriteOutcome::Written);
    EXPECT_EQ(files_in(folder_.path()),
              (std::map<std::string, std::string>{{"01000001.bin", "new"}}));
    EXPECT_EQ(files_in(elsewhere.path()),
              (std::map<std::string, std::string>{{"outside", "outside"}}));
}

// The file size limit cuts the write short after 100 bytes; the signal it raises is ignored.
TEST_P(FolderWriterTest, AWriteThatFailsHalfwayLeavesNothing) {
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_limit;
    limit.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const WriteResult result =
        writer(true).write("01000001.bin", std::vector<std::uint8_t>(300, 7));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(result.outcome, WriteOutcome::Failed);
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_TRUE(fs::is_empty(folder_.path()));
}

INSTANTIATE_TEST_SUITE_P(TemporaryFiles, FolderWriterTest,
                         ::testing::Values(TemporaryFiles::Unnamed, TemporaryFiles::Named),
                         [](const auto& instance) {
                             return instance.param == TemporaryFiles::Unnamed ? "Unnamed" : "Named";
                         });

}  // namespace
}  // namespace marrowvale_tool
