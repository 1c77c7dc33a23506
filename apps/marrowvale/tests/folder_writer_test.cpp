// Writing whole files into a folder, with unnamed and with named temporary files: a new file, a
// file that exists (kept, or replaced when asked), and a write that fails halfway; never a
// temporary or part-written file left behind.

#include <file_writer.hpp>

#include <marrowvale_test_support/temp_path.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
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
