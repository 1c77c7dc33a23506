// extract: every selected file as DIR/TT/XXXXXXXX.bin with exactly its bytes, nothing else in the
// folder (no temporary or part-written file, whatever failed), existing files kept unless
// --force, and failures reported while the other files are written.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <marrowvale_test_support/temp_path.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace marrowvale_tool_test {
namespace {

using marrowvale_test_support::TempDir;
namespace fs = std::filesystem;

std::string relative_name(std::uint32_t id) {
    return fmt::format("{:02X}/{:08X}.bin", id >> 24, id);
}

// Every file under `folder` (relative path to its bytes); folders are not listed.
std::map<std::string, std::string> files_under(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_directory()) continue;
        std::ifstream in(item.path(), std::ios::binary);
        files[fs::relative(item.path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::map<std::string, std::string> expected_files(const ToolArchive& archive,
                                                  const std::vector<std::uint32_t>& ids,
                                                  bool raw = false) {
    std::map<std::string, std::string> files;
    for (const std::uint32_t id : ids) files[relative_name(id)] = as_text(archive.content(id, raw));
    return files;
}

void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string summary(int written, int kept, int failed, int total, const fs::path& folder) {
    return fmt::format("{} written, {} kept, {} failed of {} files in {}\n", written, kept, failed,
                       total, folder.string());
}

TEST(Extract, WritesEveryFileUnderItsTypeAndId) {
    const ToolArchive archive = sound_archive();
    for (const std::string jobs : {"1", "4"}) {
        const TempDir folder;
        const fs::path to = folder.path() / "new" / "folder";
        const ToolRun run =
            run_tool({"extract", "--to", to.string(), "--jobs", jobs, "-a", archive.path()});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, summary(7, 0, 0, 7, to));
        EXPECT_EQ(files_under(to), expected_files(archive, archive.ids()));
    }
}

TEST(Extract, TheSampleArchiveOnEveryThread) {
    const ToolArchive archive = sample_archive(3000);
    const TempDir folder;
    const ToolRun run =
        run_tool({"extract", "--to", folder.path().string(), "--jobs", "4", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, summary(3000, 0, 0, 3000, folder.path()));
    EXPECT_EQ(files_under(folder.path()), expected_files(archive, archive.ids()));
}

TEST(Extract, RawWritesTheStoredBytes) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const ToolRun run =
        run_tool({"extract", "--raw", "--to", folder.path().string(), "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(files_under(folder.path()), expected_files(archive, archive.ids(), true));
}

TEST(Extract, TypeAndIdsSelectTogether) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const ToolRun run = run_tool({"extract", "--to", folder.path().string(), "--type", "0x09",
                                  "0x0A000001", "09000001", "0x0a000001", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, summary(3, 0, 0, 3, folder.path()));
    EXPECT_EQ(files_under(folder.path()),
              expected_files(archive, {HUMAN_TABLE_ID, CREATURE_TABLE_ID, TEXT_ID}));
}

TEST(Extract, AMissingIdIsReportedAndTheOthersWritten) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const ToolRun run = run_tool({"extract", "--to", folder.path().string(), "0x0B000000",
                                  "0x0A000001", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err,
              "marrowvale: " + archive.path() + ": 0x0B000000 matches no file in the archive\n");
    EXPECT_EQ(run.out, summary(1, 0, 0, 1, folder.path()));
    EXPECT_EQ(files_under(folder.path()), expected_files(archive, {TEXT_ID}));
}

TEST(Extract, ExistingFilesAreKeptUnlessForced) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    write_file(folder.path() / relative_name(BINARY_ID), "mine");
    write_file(folder.path() / relative_name(EMPTY_ID), "mine too");

    const ToolRun kept =
        run_tool({"extract", "--to", folder.path().string(), "-a", archive.path()});
    EXPECT_EQ(kept.exit_status, 0);
    EXPECT_EQ(kept.err, "");
    EXPECT_EQ(kept.out, summary(5, 2, 0, 7, folder.path()));
    auto expected = expected_files(archive, archive.ids());
    expected[relative_name(BINARY_ID)] = "mine";
    expected[relative_name(EMPTY_ID)] = "mine too";
    EXPECT_EQ(files_under(folder.path()), expected);

    const ToolRun again =
        run_tool({"extract", "--to", folder.path().string(), "-a", archive.path()});
    EXPECT_EQ(again.out, summary(0, 7, 0, 7, folder.path()));

    const ToolRun forced =
        run_tool({"extract", "--force", "--to", folder.path().string(), "-a", archive.path()});
    EXPECT_EQ(forced.exit_status, 0);
    EXPECT_EQ(forced.out, summary(7, 0, 0, 7, folder.path()));
    EXPECT_EQ(files_under(folder.path()), expected_files(archive, archive.ids()));
}

TEST(Extract, ADamagedFileIsReportedAndSkipped) {
    const ToolArchive archive = damaged_archive();
    const TempDir folder;
    const ToolRun run = run_tool({"extract", "--to", folder.path().string(), "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "marrowvale: " + archive.path() +
                           ": the block chain of file 0x02000001 runs past the end of the "
                           "archive at 0x7FFFFF00 (" +
                           std::to_string(archive.length()) + " bytes)\n");
    EXPECT_EQ(run.out, summary(9, 0, 1, 10, folder.path()));
    std::vector<std::uint32_t> sound = archive.ids();
    std::erase(sound, LOST_CHAIN_ID);
    EXPECT_EQ(files_under(folder.path()), expected_files(archive, sound));
}

// A write that fails halfway (the file size limit) leaves neither the file nor a temporary one.
// The alias is written once, as a hard link to the lower id's file; the file whose bytes overlap
// is refused, named, and counted apart.
TEST(Extract, AnAliasIsAHardLinkAndAnOverlapIsRefused) {
    const ToolArchive archive = sharing_archive();
    const std::uint32_t second_block = archive.written.files.front().blocks[1];
    for (const std::string jobs : {"1", "3"}) {
        const TempDir folder;
        const ToolRun run = run_tool(
            {"extract", "--jobs", jobs, "--to", folder.path().string(), "-a", archive.path()});
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, fmt::format("marrowvale: {}: 0x01000004 shares bytes 0x{:08X}-0x{:08X} "
                                       "with 0x01000001\n",
                                       archive.path(), second_block, second_block + 1023));
        EXPECT_EQ(run.out, "8 written, 0 kept, 1 refused (shares bytes), 0 failed of 9 files in " +
                               folder.path().string() + "\n");
        std::vector<std::uint32_t> written = archive.ids();
        std::erase(written, OVERLAP_ID);
        std::erase(written, ALIAS_ID);
        std::map<std::string, std::string> expected = expected_files(archive, written);
        expected[relative_name(ALIAS_ID)] = as_text(archive.content(BINARY_ID));
        EXPECT_EQ(files_under(folder.path()), expected);
        EXPECT_TRUE(fs::equivalent(folder.path() / relative_name(ALIAS_ID),
                                   folder.path() / relative_name(BINARY_ID)));
        EXPECT_EQ(fs::hard_link_count(folder.path() / relative_name(BINARY_ID)), 2u);
    }
}

TEST(Extract, AFileThatCannotBeWrittenWholeLeavesNothing) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    constexpr std::uint64_t LIMIT = 2500;
    const ToolRun run =
        run_tool_with({.file_size_limit = LIMIT},
                      {"extract", "--to", folder.path().string(), "-a", archive.path()});
    std::vector<std::uint32_t> small;
    std::string errors;
    for (const std::uint32_t id : archive.ids()) {
        if (archive.content(id).size() <= LIMIT) {
            small.push_back(id);
        } else {
            errors += "marrowvale: " + (folder.path() / relative_name(id)).string() +
                      ": File too large\n";
        }
    }
    ASSERT_EQ(small.size(), 5u);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, errors);
    EXPECT_EQ(run.out, summary(5, 0, 2, 7, folder.path()));
    EXPECT_EQ(files_under(folder.path()), expected_files(archive, small));
}

TEST(Extract, AFolderThatCannotBeMadeIsReported) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const fs::path file = folder.path() / "file";
    write_file(file, "a file");
    const ToolRun run = run_tool({"extract", "--to", file.string(), "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "marrowvale: " + file.string() + ": exists and is not a folder\n");
}

TEST(Extract, ATypeFolderThatCannotBeMadeFailsItsFilesOnly) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    write_file(folder.path() / "09", "not a folder");
    const ToolRun run = run_tool({"extract", "--to", folder.path().string(), "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    const std::string line = "marrowvale: " + (folder.path() / "09").string() +
                             ": cannot make or open the folder: Not a directory\n";
    EXPECT_EQ(run.err, line + line);
    EXPECT_EQ(run.out, summary(5, 0, 2, 7, folder.path()));
    auto expected =
        expected_files(archive, {BINARY_ID, COMPRESSED_ID, SHORT_STREAM_ID, TEXT_ID, EMPTY_ID});
    expected["09"] = "not a folder";
    EXPECT_EQ(files_under(folder.path()), expected);
}

}  // namespace
}  // namespace marrowvale_tool_test
