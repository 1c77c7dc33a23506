// SPDX-License-Identifier: MIT
// On a terminal: a progress line for extract and verify that is erased before any other output
// reaches the screen, and cat refusing binary data unless forced.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <marrowvale_test_support/temp_path.hpp>

#include <gtest/gtest.h>

namespace marrowvale_tool_test {
namespace {

// Runs the program with both outputs on a terminal, so errors, progress and results all arrive in
// run.out as one transcript. The cases search the raw transcript for what was shown for a moment,
// and pass it through rendered_screen for what is left at the end.
const ChildOptions ON_A_TERMINAL{.out = ChildOutput::Terminal, .err = ChildOutput::Terminal};

TEST(Terminal, VerifyShowsProgressAndLeavesOnlyItsLines) {
    const ToolArchive archive = damaged_archive();
    // The same command without a terminal is the reference: once the progress is erased, the
    // screen must match it to the byte.
    const ToolRun piped = run_tool({"verify", "-a", archive.path()});
    const ToolRun run = run_tool_with(ON_A_TERMINAL, {"verify", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    // Searched in the raw transcript, since the rendered screen no longer has it. Ten files are
    // the seven sound ones and three damaged ones.
    EXPECT_NE(run.out.find("verify: 0/10 files, 0.0 MB, "), std::string::npos) << run.out;
    EXPECT_EQ(rendered_screen(run.out), piped.out);
}

TEST(Terminal, ExtractErasesProgressBeforeItsErrorsAndSummary) {
    const ToolArchive archive = damaged_archive();
    const marrowvale_test_support::TempDir folder;
    const ToolRun run = run_tool_with(
        ON_A_TERMINAL, {"extract", "--to", folder.path().string(), "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.out.find("extract: 0/10 files"), std::string::npos) << run.out;
    const std::vector<std::string> screen = lines_of(rendered_screen(run.out));
    ASSERT_EQ(screen.size(), 2u) << run.out;
    EXPECT_TRUE(screen[0].starts_with("marrowvale: " + archive.path() +
                                      ": the block chain of file 0x02000001 "));
    // Only the lost chain fails here. The two cut motion tables still have all their stored bytes,
    // so they count among the 9 written.
    EXPECT_EQ(screen[1],
              "9 written, 0 unchanged, 0 differ, 0 refused (shares bytes), 0 missing from the "
              "archive, 1 failed, 0 not reached of 10 files in " +
                  folder.path().string());
}

TEST(Terminal, OtherCommandsShowNoProgress) {
    const ToolArchive archive = sound_archive();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"ls"}, {"info"}, {"motion-table", "0x09000002"}}) {
        std::vector<std::string> with_archive = arguments;
        with_archive.insert(with_archive.end(), {"-a", archive.path()});
        const ToolRun run = run_tool_with(ON_A_TERMINAL, with_archive);
        EXPECT_EQ(run.exit_status, 0);
        // The erase sequence begins with this escape byte, so its absence shows that no progress
        // line was drawn and wiped.
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    }
}

TEST(Terminal, CatRefusesBinaryDataUnlessForced) {
    const ToolArchive archive = sound_archive();
    const ToolRun refused =
        run_tool_with(ON_A_TERMINAL, {"cat", "0x01000001", "-a", archive.path()});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(rendered_screen(refused.out),
              "marrowvale: standard output: file 0x01000001 holds binary data and standard output "
              "is a terminal; redirect it, or give --force to write it anyway\n");

    const ToolRun forced =
        run_tool_with(ON_A_TERMINAL, {"cat", "0x01000001", "--force", "-a", archive.path()});
    EXPECT_EQ(forced.exit_status, 0);
    // A terminal may change bytes on their way, so the output is held to a lower bound rather than
    // compared with the 3,000 bytes of the file.
    EXPECT_GT(forced.out.size(), 2000u);

    const ToolRun text = run_tool_with(ON_A_TERMINAL, {"cat", "0x0A000001", "-a", archive.path()});
    EXPECT_EQ(text.exit_status, 0);
    EXPECT_EQ(rendered_screen(text.out), "hello, archive\n");
}

}  // namespace
}  // namespace marrowvale_tool_test
