// SPDX-License-Identifier: MIT
// Paths the program shows reach the terminal escaped as the common quoting escapes them, but
// bare: C0 and C1 controls (CSI among them), DEL and bytes that are not UTF-8 cannot break a
// line or drive the terminal, and the rest of UTF-8 reads as it is.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <gtest/gtest.h>

namespace marrowvale_tool_test {
namespace {

using marrowvale_test_support::TempDir;

struct EscapeCase {
    std::string name;
    std::string raw;    // a file name as given
    std::string shown;  // as the program shows it
};

const EscapeCase ESCAPE_CASES[] = {
    {"newline", "two\nlines", "two\\nlines"},
    {"escape", "\x1b[31mred", "\\u{1b}[31mred"},
    {"csi",
     "x\xc2\x9b"
     "31m",
     "x\\u{9b}31m"},
    {"next_line",
     "a\xc2\x85"
     "b",
     "a\\u{85}b"},
    {"delete", "a\x7f", "a\\u{7f}"},
    {"invalid_utf8", "a\xff\xfe", "a\\xff\\xfe"},
    {"cut_sequence", "caf\xc3", "caf\\xc3"},
    {"lone_c1_byte",
     "x\x9b"
     "31m",
     "x\\x9b31m"},
    // The escapes read back unambiguously only if '\' is escaped as well.
    {"backslash", "back\\u{1b}", "back\\\\u{1b}"},
    {"utf8_kept", "caf\xc3\xa9 \xe2\x82\xac \"q\" 'q'", "caf\xc3\xa9 \xe2\x82\xac \"q\" 'q'"},
};

class EscapedPath : public ::testing::TestWithParam<EscapeCase> {
protected:
    std::string raw_in(const TempDir& folder) const {
        return folder.file(GetParam().raw + ".dat").string();
    }
    std::string shown_in(const TempDir& folder) const {
        return folder.path().string() + "/" + GetParam().shown + ".dat";
    }
};

TEST_P(EscapedPath, InAnErrorLine) {
    const TempDir folder;
    const ToolRun given = run_tool({"info", "-a", raw_in(folder)});
    EXPECT_EQ(given.exit_status, 1);
    EXPECT_EQ(given.err, "marrowvale: " + shown_in(folder) +
                             ": No such file or directory (named by --archive)\n");

    const ToolRun from_environment = run_tool({"ls"}, {"MARROWVALE_PORTAL_DAT=" + raw_in(folder)});
    EXPECT_EQ(from_environment.exit_status, 1);
    EXPECT_EQ(from_environment.err,
              "marrowvale: " + shown_in(folder) +
                  ": No such file or directory (named by MARROWVALE_PORTAL_DAT)\n");
}

TEST_P(EscapedPath, InADamagedFilesErrorAndInInfo) {
    const TempDir folder;
    damaged_archive().written.write_to(raw_in(folder));
    const ToolRun cat = run_tool({"cat", "0x02000001", "-a", raw_in(folder)});
    EXPECT_EQ(cat.exit_status, 1);
    EXPECT_TRUE(cat.err.starts_with("marrowvale: " + shown_in(folder) +
                                    ": the block chain of file 0x02000001 "))
        << cat.err;
    EXPECT_EQ(lines_of(cat.err).size(), 1u) << cat.err;

    const ToolRun info = run_tool({"info", "-a", raw_in(folder)});
    EXPECT_EQ(info.exit_status, 0);
    EXPECT_EQ(first_line(info.out), "archive:          " + shown_in(folder));
}

TEST_P(EscapedPath, InExtractsSummary) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const std::string to = folder.file(GetParam().raw).string();
    const ToolRun run = run_tool({"extract", "--to", to, "0x0A000001", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out,
              "1 written, 0 unchanged, 0 differ, 0 refused (shares bytes), 0 missing from the "
              "archive, 0 failed, 0 not reached of 1 file in " +
                  folder.path().string() + "/" + GetParam().shown + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapedPath, ::testing::ValuesIn(ESCAPE_CASES),
                         case_name<EscapeCase>);

}  // namespace
}  // namespace marrowvale_tool_test
