// SPDX-License-Identifier: MIT
// Output that cannot be written: a full device is an error (exit 1, said on standard error);
// a pipe whose reader has gone ends the program quietly, and never as a success.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <marrowvale_test_support/temp_path.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace marrowvale_tool_test {
namespace {

// Every command that writes to standard output, with the archive given last.
std::vector<std::vector<std::string>> writing_commands(const std::string& extract_to) {
    return {
        {"--help"},
        {"--version"},
        {"ls", "--help"},
        {"info"},
        {"ls"},
        {"ls", "--json", "--long"},
        {"cat", "0x09000001"},
        {"cat", "0x0A000001", "--raw"},
        {"extract", "--to", extract_to},
        {"verify"},
        {"motion-table", "0x09000001"},
        {"motion-table", "0x09000002", "--format", "json"},
        {"motion-table", "0x09000002", "--format", "dot"},
    };
}

std::vector<std::string> with_archive(std::vector<std::string> arguments,
                                      const ToolArchive& archive) {
    arguments.insert(arguments.end(), {"-a", archive.path()});
    return arguments;
}

TEST(OutputFailure, AFullDeviceIsAnError) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const ToolArchive archive = sound_archive();
    const marrowvale_test_support::TempDir folder;
    for (const auto& arguments : writing_commands(folder.path().string())) {
        const ToolRun run =
            run_tool_with({.out = ChildOutput::FullDevice}, with_archive(arguments, archive));
        EXPECT_EQ(run.exit_status, 1) << arguments.front();
        EXPECT_EQ(run.err, "marrowvale: standard output: No space left on device\n")
            << arguments.front();
    }
}

TEST(OutputFailure, AClosedPipeEndsTheProgramQuietly) {
    const ToolArchive archive = sound_archive();
    const marrowvale_test_support::TempDir folder;
    for (const auto& arguments : writing_commands(folder.path().string())) {
        const ToolRun run =
            run_tool_with({.out = ChildOutput::ReaderGone}, with_archive(arguments, archive));
        EXPECT_EQ(run.exit_status, 1) << arguments.front();
        EXPECT_EQ(run.err, "") << arguments.front();
    }
}

// Started without standard output, every command that writes fails, and says so; the files
// extract wrote are whole all the same.
TEST(OutputFailure, AClosedStandardOutputIsAnError) {
    const ToolArchive archive = sound_archive();
    const marrowvale_test_support::TempDir folder;
    for (const auto& arguments : writing_commands(folder.path().string())) {
        const ToolRun run =
            run_tool_with({.out = ChildOutput::Closed}, with_archive(arguments, archive));
        EXPECT_EQ(run.exit_status, 1) << arguments.front();
        EXPECT_EQ(run.err, "marrowvale: standard output: Bad file descriptor\n")
            << arguments.front();
    }
    for (const std::uint32_t id : archive.ids()) {
        std::ifstream in(folder.path() / fmt::format("{:02X}/{:08X}.bin", id >> 24, id),
                         std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
                  as_text(archive.content(id)));
    }
}

// A failure that standard error already reported keeps its own message beside the output's.
TEST(OutputFailure, AFailedCommandStillSaysSo) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const ToolArchive archive = damaged_archive();
    const ToolRun run =
        run_tool_with({.out = ChildOutput::FullDevice}, {"ls", "--long", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    const std::vector<std::string> lines = lines_of(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_TRUE(lines[0].starts_with("marrowvale: " + archive.path() +
                                     ": the block chain of file 0x02000001 "));
    EXPECT_EQ(lines[1], "marrowvale: standard output: No space left on device");
}

}  // namespace
}  // namespace marrowvale_tool_test
