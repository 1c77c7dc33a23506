// The command line: usage errors (exit 2, the message and the usage on standard error), help and
// version on standard output, and the program's options before or after the subcommand.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <gtest/gtest.h>

namespace marrowvale_tool_test {
namespace {

const std::string SUBCOMMANDS = "info, ls, cat, extract, verify or motion-table";
const std::string ID_FORMS =
    "0x and 1 to 8 hexadecimal digits (0x9000001), exactly 8 hexadecimal digits (09000001) or a "
    "path ending in XXXXXXXX.bin (out/09/09000001.bin); ids are hexadecimal, never decimal";
const std::string NOT_AN_ID = "is not a file id: give " + ID_FORMS;
const std::string SELECTION_FORMS = "give an id as " + ID_FORMS +
                                    "; a range as 0x09000000-0x0900FFFF; or a glob on the 8 "
                                    "digits, with * and ?, as '0900*' or '0x0900*'";

struct UsageCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string message;     // the first line of standard error
    std::string usage_line;  // the usage of the command the error concerns
};

const UsageCase USAGE_CASES[] = {
    {"no_subcommand",
     {},
     "marrowvale: a subcommand is required: " + SUBCOMMANDS,
     "Usage: marrowvale [OPTIONS] SUBCOMMAND"},
    {"only_options",
     {"--debug", "--jobs", "2"},
     "marrowvale: a subcommand is required: " + SUBCOMMANDS,
     "Usage: marrowvale [OPTIONS] SUBCOMMAND"},
    {"unknown_subcommand",
     {"list"},
     "marrowvale: 'list' is not a subcommand: " + SUBCOMMANDS,
     "Usage: marrowvale [OPTIONS] SUBCOMMAND"},
    {"unknown_option",
     {"--verbose", "ls"},
     "marrowvale: the following argument was not expected: --verbose",
     "Usage: marrowvale ls [OPTIONS] [SELECTION...]"},
    {"unknown_option_of_a_subcommand",
     {"ls", "--raw"},
     "marrowvale: the following argument was not expected: --raw",
     "Usage: marrowvale ls [OPTIONS] [SELECTION...]"},
    {"cat_without_id",
     {"cat"},
     "marrowvale: ID is required",
     "Usage: marrowvale cat [OPTIONS] ID..."},
    {"malformed_hex_id",
     {"cat", "-a", "x.dat", "0x0900000G"},
     "marrowvale: ID: '0x0900000G' " + NOT_AN_ID,
     "Usage: marrowvale cat [OPTIONS] ID..."},
    {"id_past_32_bits",
     {"cat", "-a", "x.dat", "0x100000000"},
     "marrowvale: ID: '0x100000000' " + NOT_AN_ID,
     "Usage: marrowvale cat [OPTIONS] ID..."},
    {"negative_id",
     {"motion-table", "-1"},
     "marrowvale: ID: '-1' " + NOT_AN_ID,
     "Usage: marrowvale motion-table [OPTIONS] ID"},
    {"motion_table_without_id",
     {"motion-table"},
     "marrowvale: ID is required",
     "Usage: marrowvale motion-table [OPTIONS] ID"},
    {"unknown_format",
     {"motion-table", "0x09000001", "--format", "yaml"},
     "marrowvale: --format: yaml not in {report,json,dot}",
     "Usage: marrowvale motion-table [OPTIONS] ID"},
    {"type_past_a_byte",
     {"ls", "--type", "0x100"},
     "marrowvale: --type: '0x100' is not a file type: give the id's high byte in hexadecimal, "
     "0x00 to 0xFF (also as 00 to FF)",
     "Usage: marrowvale ls [OPTIONS] [SELECTION...]"},
    {"extract_without_folder",
     {"extract", "0x01000001"},
     "marrowvale: --to is required",
     "Usage: marrowvale extract [OPTIONS] [SELECTION...]"},
    {"extract_with_a_malformed_id",
     {"extract", "--to", "out", "0x01000001", "one"},
     "marrowvale: SELECTION: 'one' is not a file id, range or glob: " + SELECTION_FORMS,
     "Usage: marrowvale extract [OPTIONS] [SELECTION...]"},
    {"no_jobs",
     {"verify", "--jobs", "0"},
     "marrowvale: --jobs: '0' is not a number of jobs: give 1 to 256",
     "Usage: marrowvale verify [OPTIONS] [SELECTION...]"},
    {"archive_without_path",
     {"ls", "-a"},
     "marrowvale: --archive: 1 required TEXT missing",
     "Usage: marrowvale ls [OPTIONS] [SELECTION...]"},
};

class UsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageError, ExitsTwoWithTheMessageAndTheUsageOnStandardError) {
    const ToolRun run = run_tool(GetParam().arguments);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(first_line(run.err), GetParam().message);
    const std::vector<std::string> lines = lines_of(run.err);
    EXPECT_NE(std::ranges::find(lines, GetParam().usage_line), lines.end()) << run.err;
    EXPECT_TRUE(run.err.ends_with("-a/--archive PATH, --debug, --jobs N.\n")) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, UsageError, ::testing::ValuesIn(USAGE_CASES), case_name<UsageCase>);

struct HelpCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string usage_line;
};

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
    const std::vector<std::string> lines = lines_of(run.out);
    EXPECT_NE(std::ranges::find(lines, GetParam().usage_line), lines.end()) << run.out;
    EXPECT_TRUE(run.out.ends_with("-a/--archive PATH, --debug, --jobs N.\n")) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, Help, ::testing::ValuesIn(HELP_CASES), case_name<HelpCase>);

// Decimal ids are gone: help says so, and where the archive is looked for.
TEST(Help, SaysIdsAreHexadecimalAndWhereTheArchiveIs) {
    const ToolRun run = run_tool({"--help"});
    EXPECT_EQ(run.exit_status, 0);
    for (const std::string said :
         {"Decimal ids and types are not accepted.",
          "The archive is -a PATH, or the first operand before or after the subcommand when it is "
          "not an id; else MARROWVALE_PORTAL_DAT; else ./portal.dat."}) {
        EXPECT_NE(run.out.find(said), std::string::npos) << said;
    }
    EXPECT_EQ(run.out.find("source tree"), std::string::npos) << run.out;
}

TEST(Version, IsOneLineOnStandardOutput) {
    const ToolRun run = run_tool({"--version"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with("marrowvale ")) << run.out;
    EXPECT_EQ(lines_of(run.out).size(), 1u);
    EXPECT_TRUE(run.out.ends_with('\n'));
}

// The program's options mean the same before and after the subcommand's name.
TEST(ProgramOptions, AreTakenBeforeOrAfterTheSubcommand) {
    const ToolArchive archive = damaged_archive();
    const std::vector<std::vector<std::string>> spellings = {
        {"-a", archive.path(), "--debug", "--jobs", "1", "cat", "0x02000001"},
        {"cat", "0x02000001", "-a", archive.path(), "--debug", "--jobs", "1"},
        {"--archive", archive.path(), "cat", "--jobs=1", "0x02000001", "--debug"},
        {"--debug", "cat", "--archive=" + archive.path(), "0x02000001", "--jobs", "1"},
    };
    const ToolRun first = run_tool(spellings.front());
    EXPECT_EQ(first.exit_status, 1);
    EXPECT_NE(first.err.find(" (debug: Io("), std::string::npos) << first.err;
    for (const auto& arguments : spellings) {
        const ToolRun run = run_tool(arguments);
        EXPECT_EQ(run.exit_status, first.exit_status);
        EXPECT_EQ(run.out, first.out);
        EXPECT_EQ(run.err, first.err);
    }
}

}  // namespace
}  // namespace marrowvale_tool_test
