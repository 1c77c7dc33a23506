// SPDX-License-Identifier: MIT
// The command line: usage errors (exit 2, the message and where the usage is to be had, on
// standard error), help and version on standard output, and the program's options before or
// after the subcommand.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <gtest/gtest.h>

namespace marrowvale_tool_test {
namespace {

// The expected texts are written out here, not taken from the program, so a change in the
// program's wording fails the cases until both agree. Objects at namespace scope are initialised
// in the order they are defined in a file, so these strings must stay above USAGE_CASES, which is
// built from them.
const std::string SUBCOMMANDS = "info, ls, cat, extract, verify or motion-table";
// Three messages embed this text: through NOT_AN_ID, through SELECTION_FORMS, and directly in the
// case where an operand is neither an archive nor an id. A change here moves all three.
const std::string ID_FORMS =
    "0x and 1 to 8 hexadecimal digits (0x9000001), exactly 8 hexadecimal digits (09000001) or a "
    "path ending in XXXXXXXX.bin (out/09/09000001.bin); ids are hexadecimal, never decimal";
// Begins in mid-sentence because each case puts the quoted argument in front: with '-1' the line
// reads "marrowvale: ID: '-1' is not a file id: give 0x and ...".
const std::string NOT_AN_ID = "is not a file id: give " + ID_FORMS;
const std::string SELECTION_FORMS = "give an id as " + ID_FORMS +
                                    "; a range as 0x09000000-0x0900FFFF; or a glob on the 8 "
                                    "digits, with * and ?, as '0900*' or '0x0900*'";

// Expected when the arguments name no known subcommand: none at all, a mistyped one, or a bad
// option with nothing after it, as in {"--jbos"}.
const std::string RUN_PROGRAM_HELP = "Run 'marrowvale --help' for usage.";

// Expected as soon as the arguments hold a known subcommand, even when the fault stands before it:
// {"--verbose", "ls"} points to the help of ls, not to the program's.
std::string run_help_of(const std::string& subcommand) {
    return "Run 'marrowvale " + subcommand + " --help' for usage.";
}

// One command line with the two lines it must print. The arguments leave out the program's own
// name, and both texts leave out their newlines, which the test adds.
struct UsageCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string message;    // the first line of standard error
    std::string help_line;  // the second and last: where the usage is to be had
};

// Several rows sit just past a limit: 0x100000000 is 2^32, one more than 32 bits hold, 0x100 is
// one more than a byte holds, and 0 jobs is one below the range 1 to 256. Where an unexpected
// option has a value, the expected message lists the value first: "--jbos 3" comes back as "3
// --jbos". The literal for C2 9B is split before "31m" because a hexadecimal escape takes every
// hexadecimal digit that follows, so "\x9b31m" would not be the byte 9B and then "31m".
const UsageCase USAGE_CASES[] = {
    {"no_subcommand", {}, "marrowvale: a subcommand is required: " + SUBCOMMANDS, RUN_PROGRAM_HELP},
    {"only_options",
     {"--debug", "--jobs", "2"},
     "marrowvale: a subcommand is required: " + SUBCOMMANDS,
     RUN_PROGRAM_HELP},
    {"unknown_subcommand",
     {"frobnicate"},
     "marrowvale: 'frobnicate' is not a subcommand: " + SUBCOMMANDS,
     RUN_PROGRAM_HELP},
    {"unknown_option",
     {"--verbose", "ls"},
     "marrowvale: the following argument was not expected: --verbose",
     run_help_of("ls")},
    {"unknown_option_of_a_subcommand",
     {"ls", "--raw"},
     "marrowvale: the following argument was not expected: --raw",
     run_help_of("ls")},
    {"cat_without_id", {"cat"}, "marrowvale: ID is required", run_help_of("cat")},
    {"malformed_hex_id",
     {"cat", "-a", "x.dat", "0x0900000G"},
     "marrowvale: ID: '0x0900000G' " + NOT_AN_ID,
     run_help_of("cat")},
    {"id_past_32_bits",
     {"cat", "-a", "x.dat", "0x100000000"},
     "marrowvale: ID: '0x100000000' " + NOT_AN_ID,
     run_help_of("cat")},
    {"negative_id",
     {"motion-table", "-1"},
     "marrowvale: ID: '-1' " + NOT_AN_ID,
     run_help_of("motion-table")},
    {"motion_table_without_id",
     {"motion-table"},
     "marrowvale: ID is required",
     run_help_of("motion-table")},
    {"unknown_format",
     {"motion-table", "0x09000001", "--format", "yaml"},
     "marrowvale: --format: yaml not in {report,json,dot}",
     run_help_of("motion-table")},
    {"type_past_a_byte",
     {"ls", "--type", "0x100"},
     "marrowvale: --type: '0x100' is not a file type: give the id's high byte in hexadecimal, "
     "0x00 to 0xFF (also as 00 to FF)",
     run_help_of("ls")},
    {"extract_without_folder",
     {"extract", "0x01000001"},
     "marrowvale: --to is required",
     run_help_of("extract")},
    {"extract_with_a_malformed_id",
     {"extract", "--to", "out", "0x01000001", "one"},
     "marrowvale: SELECTION: 'one' is not a file id, range or glob: " + SELECTION_FORMS,
     run_help_of("extract")},
    {"no_jobs",
     {"verify", "--jobs", "0"},
     "marrowvale: --jobs: '0' is not a number of jobs: give 1 to 256",
     run_help_of("verify")},
    {"archive_without_path",
     {"ls", "-a"},
     "marrowvale: --archive: 1 required TEXT missing",
     run_help_of("ls")},

    // A name a slip of the fingers away from one that exists is suggested; a far one is not.
    {"mistyped_subcommand",
     {"lst"},
     "marrowvale: 'lst' is not a subcommand: " + SUBCOMMANDS + "; did you mean 'ls'?",
     RUN_PROGRAM_HELP},
    {"spelt_out_subcommand",
     {"list"},
     "marrowvale: 'list' is not a subcommand: " + SUBCOMMANDS + "; did you mean 'ls'?",
     RUN_PROGRAM_HELP},
    {"subcommand_with_swapped_letters",
     {"verfiy", "-a", "x.dat"},
     "marrowvale: 'verfiy' is not a subcommand: " + SUBCOMMANDS + "; did you mean 'verify'?",
     RUN_PROGRAM_HELP},
    {"mistyped_option",
     {"ls", "--lnog"},
     "marrowvale: the following argument was not expected: --lnog; did you mean '--long'?",
     run_help_of("ls")},
    {"mistyped_option_with_its_value",
     {"ls", "--tpye=0x01"},
     "marrowvale: the following argument was not expected: --tpye=0x01; did you mean "
     "'--type'?",
     run_help_of("ls")},
    {"mistyped_program_option",
     {"--debgu", "cat", "0x1"},
     "marrowvale: the following argument was not expected: --debgu; did you mean '--debug'?",
     run_help_of("cat")},
    {"mistyped_option_without_a_subcommand",
     {"--jbos"},
     "marrowvale: the following argument was not expected: --jbos; did you mean '--jobs'?",
     RUN_PROGRAM_HELP},
    {"mistyped_option_and_its_value",
     {"--jbos", "3", "-a", "x.dat", "ls"},
     "marrowvale: the following arguments were not expected: 3 --jbos; did you mean '--jobs'?",
     run_help_of("ls")},
    {"subcommand_option_before_the_subcommand",
     {"-a", "x.dat", "--sort", "size", "ls"},
     "marrowvale: the following arguments were not expected: size --sort; --sort is an option "
     "of 'ls': give it after 'ls'",
     run_help_of("ls")},
    {"subcommand_flag_before_the_subcommand",
     {"-a", "x.dat", "--salvage", "info"},
     "marrowvale: the following argument was not expected: --salvage; --salvage is an option of "
     "'info': give it after 'info'",
     run_help_of("info")},
    {"option_of_another_subcommand",
     {"ls", "--force"},
     "marrowvale: the following argument was not expected: --force",
     run_help_of("ls")},

    // What the program echoes of its arguments reaches the terminal escaped: C0 and C1 controls
    // (ESC; CSI as the bytes C2 9B) and bytes that are not UTF-8.
    {"escape_in_an_id",
     {"cat", "-a", "x.dat", "\x1b[2J"},
     "marrowvale: ID: '\\u{1b}[2J' " + NOT_AN_ID,
     run_help_of("cat")},
    {"csi_in_an_id",
     {"motion-table", "-a", "x.dat",
      "\xc2\x9b"
      "31m"},
     "marrowvale: ID: '\\u{9b}31m' " + NOT_AN_ID,
     run_help_of("motion-table")},
    {"invalid_utf8_in_a_type",
     {"ls", "--type", "0x\xff"},
     "marrowvale: --type: '0x\\xff' is not a file type: give the id's high byte in hexadecimal, "
     "0x00 to 0xFF (also as 00 to FF)",
     run_help_of("ls")},
    {"newline_in_a_subcommand",
     {"in\nfo"},
     "marrowvale: 'in\\nfo' is not a subcommand: " + SUBCOMMANDS + "; did you mean 'info'?",
     RUN_PROGRAM_HELP},
    {"controls_in_an_option",
     {"ls", "--\x1b]0;x\x07"},
     "marrowvale: the following argument was not expected: --\\u{1b}]0;x\\u{7}",
     run_help_of("ls")},
    // Without -a, an operand that is no id may be the archive: when it is neither, both
    // readings are named, escaped like any other echoed text.
    {"escape_in_an_operand",
     {"cat", "\x1b[2J"},
     "marrowvale: '\\u{1b}[2J' is neither an archive that exists nor a file id: give " + ID_FORMS,
     run_help_of("cat")},
    {"valid_utf8_kept",
     {"cat", "-a", "x.dat", "0x09\xc3\xa9"},
     "marrowvale: ID: '0x09\xc3\xa9' " + NOT_AN_ID,
     run_help_of("cat")},
};

// Holds no state; it only ties the parameter type to the TEST_P below.
class UsageError : public ::testing::TestWithParam<UsageCase> {};

// Status 2 is kept for usage errors; a command line that is well formed but fails on the archive
// is expected to give 1, as in ProgramOptions below.
TEST_P(UsageError, ExitsTwoWithTheMessageAndWhereTheUsageIs) {
    const ToolRun run = run_tool(GetParam().arguments);
    EXPECT_EQ(run.exit_status, 2);
    // Standard output must stay empty, so that a pipe or a redirected file never receives the
    // error text.
    EXPECT_EQ(run.out, "");
    // Compared whole, so any further line fails the case. For {"cat"} the text is "marrowvale: ID
    // is required", a newline, "Run 'marrowvale cat --help' for usage." and a newline.
    EXPECT_EQ(run.err, GetParam().message + "\n" + GetParam().help_line + "\n");
}

// GoogleTest accepts only letters, digits and underscores in the name of a case, and each name
// once per suite. New rows must keep to that, which is why names have underscores where the
// arguments have hyphens.
INSTANTIATE_TEST_SUITE_P(Cases, UsageError, ::testing::ValuesIn(USAGE_CASES), case_name<UsageCase>);

// The usage line must match one complete line of the output, but may stand anywhere in it.
struct HelpCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string usage_line;
};

// The last two rows pair --help with a missing ID and with an archive path given ahead of the
// subcommand; both still expect status 0 and nothing on standard error.
const HelpCase HELP_CASES[] = {
    {"program", {"--help"}, "Usage: marrowvale [OPTIONS] SUBCOMMAND"},
    {"program_short", {"-h"}, "Usage: marrowvale [OPTIONS] SUBCOMMAND"},
    {"info", {"info", "--help"}, "Usage: marrowvale info [OPTIONS]"},
    {"ls", {"ls", "--help"}, "Usage: marrowvale ls [OPTIONS] [SELECTION...]"},
    {"cat", {"cat", "--help"}, "Usage: marrowvale cat [OPTIONS] ID..."},
    {"extract", {"extract", "--help"}, "Usage: marrowvale extract [OPTIONS] [SELECTION...]"},
    {"verify", {"verify", "-h"}, "Usage: marrowvale verify [OPTIONS] [SELECTION...]"},
    {"motion_table", {"motion-table", "--help"}, "Usage: marrowvale motion-table [OPTIONS] ID"},
    // Help wins over what is missing or wrong around it.
    {"despite_a_missing_id", {"cat", "--help"}, "Usage: marrowvale cat [OPTIONS] ID..."},
    {"after_program_options",
     {"-a", "/nothing/here.dat", "ls", "--help"},
     "Usage: marrowvale ls [OPTIONS] [SELECTION...]"},
};

class Help : public ::testing::TestWithParam<HelpCase> {};

TEST_P(Help, GoesToStandardOutputAndExitsZero) {
    const ToolRun run = run_tool(GetParam().arguments);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    // Kept in a variable because the search result and lines.end() must come from the same vector
    // for the comparison to mean anything.
    const std::vector<std::string> lines = lines_of(run.out);
    // Whole lines are compared, so a usage line with an extra operand at its end does not pass for
    // the shorter one. On failure the full help is printed.
    EXPECT_NE(std::ranges::find(lines, GetParam().usage_line), lines.end()) << run.out;
    // Checked for the program's help and for that of each subcommand: all of them close with the
    // options that are accepted on either side of the subcommand.
    EXPECT_TRUE(run.out.ends_with("-a/--archive PATH, --debug, --jobs N.\n")) << run.out;
}

// The prefix makes this suite "Cases/Help", apart from the plain TEST(Help, ...) below. Without it
// both would be named "Help" with different fixture classes, which GoogleTest reports as a
// failure.
INSTANTIATE_TEST_SUITE_P(Cases, Help, ::testing::ValuesIn(HELP_CASES), case_name<HelpCase>);

// Decimal ids are gone: help says so, and where the archive is looked for.
TEST(Help, SaysIdsAreHexadecimalAndWhereTheArchiveIs) {
    const ToolRun run = run_tool({"--help"});
    EXPECT_EQ(run.exit_status, 0);
    for (const std::string said :
         {"Decimal ids and types are not accepted.",
          "The archive is -a PATH, or the first operand before or after the subcommand when it is "
          "not an id; else MARROWVALE_PORTAL_DAT; else ./portal.dat."}) {
        // Each sentence is searched for as one unbroken run of text, so help that wraps it onto a
        // second line fails here.
        EXPECT_NE(run.out.find(said), std::string::npos) << said;
    }
    // An absent phrase would also satisfy this on empty output; the searches above make sure there
    // is help to look through.
    EXPECT_EQ(run.out.find("source tree"), std::string::npos) << run.out;
}

TEST(Version, IsOneLineOnStandardOutput) {
    const ToolRun run = run_tool({"--version"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    // Only the name and the space after it are fixed, so a new version number needs no change
    // here.
    EXPECT_TRUE(run.out.starts_with("marrowvale ")) << run.out;
    EXPECT_EQ(lines_of(run.out).size(), 1u);
    // Together with the count of one, this asks for a single line that is also finished by a
    // newline.
    EXPECT_TRUE(run.out.ends_with('\n'));
}

// The program's options mean the same before and after the subcommand's name.
TEST(ProgramOptions, AreTakenBeforeOrAfterTheSubcommand) {
    // The file asked for is one that cannot be read from this archive, so cat writes an error, and
    // its debug detail shows whether --debug was taken.
    const ToolArchive archive = damaged_archive();
    // The same request with the options all before the subcommand, all after it, and twice divided
    // around it, mixing short and long names and values given apart or joined by '='.
    const std::vector<std::vector<std::string>> spellings = {
        {"-a", archive.path(), "--debug", "--jobs", "1", "cat", "0x02000001"},
        {"cat", "0x02000001", "-a", archive.path(), "--debug", "--jobs", "1"},
        {"--archive", archive.path(), "cat", "--jobs=1", "0x02000001", "--debug"},
        {"--debug", "cat", "--archive=" + archive.path(), "0x02000001", "--jobs", "1"},
    };
    // The first spelling is the reference. Status 1 and the debug text are checked on it alone,
    // and the others inherit both by having to equal it.
    const ToolRun first = run_tool(spellings.front());
    EXPECT_EQ(first.exit_status, 1);
    // Without this check, four runs that all ignored --debug would still agree with one another.
    EXPECT_NE(first.err.find(" (debug: Io("), std::string::npos) << first.err;
    // The reference spelling runs a second time here, so its output must also be the same from one
    // run to the next.
    for (const auto& arguments : spellings) {
        const ToolRun run = run_tool(arguments);
        EXPECT_EQ(run.exit_status, first.exit_status);
        EXPECT_EQ(run.out, first.out);
        EXPECT_EQ(run.err, first.err);
    }
}

}  // namespace
}  // namespace marrowvale_tool_test
