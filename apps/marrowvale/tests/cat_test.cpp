// SPDX-License-Identifier: MIT
// cat: files' bytes in the order given, decompressed unless --raw, exactly; ids in every form
// the program prints them, and no other; missing and damaged files reported in words with their
// ids in hexadecimal.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <gtest/gtest.h>

namespace marrowvale_tool_test {
namespace {

// Runs cat on archives built for each test and compares standard output, byte for byte, with the
// contents the archive object gives for the same files. One table pairs spellings of ids with the
// files they must reach, and another lists spellings that must be refused. The plain tests cover
// order, missing files and damaged files. Status 0 means that every file was written, 1 that some
// file could not be, and 2 that an operand was no id. Where --raw must make no difference to a
// failure, the test runs both with and without it.
struct CatCase {
    std::string name;
    std::string id;  // as given on the command line
    std::uint32_t file;
    bool raw;
};

// The spelling and the file it must reach are given separately, so a misread id shows up as wrong
// bytes. 0x01000002 and 0x03000001 appear with and without raw to cover both readings of a
// compressed file, while 0x09000002 checks that raw leaves a stored file as it is.
const CatCase CAT_CASES[] = {
    {"stored_over_several_blocks", "0x01000001", BINARY_ID, false},
    {"stored_given_as_its_file_name", "01000001", BINARY_ID, false},
    {"compressed", "0x01000002", COMPRESSED_ID, false},
    {"compressed_raw", "0x01000002", COMPRESSED_ID, true},
    {"stream_shorter_than_declared", "0x03000001", SHORT_STREAM_ID, false},
    {"stream_shorter_than_declared_raw", "0x03000001", SHORT_STREAM_ID, true},
    {"motion_table", "0x09000001", HUMAN_TABLE_ID, false},
    {"stored_raw_is_the_same", "0x09000002", CREATURE_TABLE_ID, true},
    {"lower_case_hex", "0x0a000001", TEXT_ID, false},
    {"empty", "0x0D000003", EMPTY_ID, false},
    // The forms the program prints: a file's name as extract writes it, alone or in its path.
    {"eight_digits_as_the_file_name", "09000001", HUMAN_TABLE_ID, false},
    {"extracted_file_path", "out/09/09000001.bin", HUMAN_TABLE_ID, false},
    {"prefixed_without_leading_zeros", "0x1000001", BINARY_ID, false},
};

class Cat : public ::testing::TestWithParam<CatCase> {};

TEST_P(Cat, WritesTheFilesBytes) {
    const ToolArchive archive = sound_archive();
    // With -a given, the id cannot be taken for the archive operand, so the case tests the reading
    // of ids alone.
    std::vector<std::string> arguments = {"cat", GetParam().id, "-a", archive.path()};
    if (GetParam().raw) arguments.emplace_back("--raw");
    const ToolRun run = run_tool(arguments);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, as_text(archive.content(GetParam().file, GetParam().raw)));
}

INSTANTIATE_TEST_SUITE_P(Cases, Cat, ::testing::ValuesIn(CAT_CASES), case_name<CatCase>);

TEST(Cat, AMissingIdIsNotInTheArchive) {
    const ToolArchive archive = sound_archive();
    for (const bool raw : {false, true}) {
        std::vector<std::string> arguments = {"cat", "0x09000099", "-a", archive.path()};
        if (raw) arguments.emplace_back("--raw");
        const ToolRun run = run_tool(arguments);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "marrowvale: " + archive.path() + ": file 0x09000099 is not in the archive\n");
    }
    // The id is typed as 09000099 but reported as 0x09000099: messages show ids in one form,
    // however they were given.
    const ToolRun debug = run_tool({"cat", "09000099", "--debug", "-a", archive.path()});
    EXPECT_EQ(debug.err, "marrowvale: " + archive.path() +
                             ": file 0x09000099 is not in the archive (debug: "
                             "NotFound(0x09000099))\n");
}

TEST(Cat, SeveralIdsAreWrittenInTheOrderGiven) {
    const ToolArchive archive = sound_archive();
    // 0x0D000003 is the empty file, so it adds nothing to the expected text. The last operand is
    // the first id in another spelling and is written a second time: repeated ids are not merged.
    const ToolRun run = run_tool({"cat", "0x0A000001", "out/01/01000002.bin", "0x0D000003",
                                  "0A000001", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, as_text(archive.content(TEXT_ID)) + as_text(archive.content(COMPRESSED_ID)) +
                           as_text(archive.content(TEXT_ID)));
}

// As cat(1): the files that can be read are written, and the status says some could not.
TEST(Cat, AFileThatCannotBeReadLeavesTheOthers) {
    const ToolArchive archive = damaged_archive();
    // The order is readable, missing, damaged, readable. The last file shows that cat goes on
    // after both kinds of failure, and the errors must come in the order of the operands.
    const ToolRun run = run_tool(
        {"cat", "0x0A000001", "0x0B000000", "0x02000001", "0x01000002", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, as_text(archive.content(TEXT_ID)) + as_text(archive.content(COMPRESSED_ID)));
    const std::vector<std::string> errors = lines_of(run.err);
    // The test must stop here if there are not two lines, because the checks below index both.
    ASSERT_EQ(errors.size(), 2u) << run.err;
    EXPECT_EQ(errors[0],
              "marrowvale: " + archive.path() + ": file 0x0B000000 is not in the archive");
    EXPECT_TRUE(errors[1].starts_with("marrowvale: " + archive.path() +
                                      ": the block chain of file 0x02000001 "))
        << errors[1];
}

// Eight digits are hexadecimal; when they are no file but their decimal reading is, the message
// says so. A file's name is never read as decimal.
TEST(Cat, EightDecimalDigitsGetAHint) {
    const ToolArchive archive = sound_archive();
    // Decimal 16777217 is 2^24 + 1, which is 0x01000001, a file the archive holds. Read as
    // hexadecimal it is 0x16777217, which the archive does not hold, so both conditions for the
    // hint are met.
    const ToolRun run = run_tool({"cat", "16777217", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "marrowvale: " + archive.path() +
                           ": 0x16777217 is not in the archive (ids are hexadecimal; decimal "
                           "16777217 is 0x01000001)\n");
    const ToolRun named = run_tool({"cat", "16777217.bin", "-a", archive.path()});
    EXPECT_EQ(named.exit_status, 1);
    EXPECT_EQ(named.err,
              "marrowvale: " + archive.path() + ": file 0x16777217 is not in the archive\n");
}

// It begins with "give" because both messages in RefusedId put it straight after a colon.
const std::string ID_FORMS =
    "give 0x and 1 to 8 hexadecimal digits (0x9000001), exactly 8 hexadecimal digits (09000001) "
    "or a path ending in XXXXXXXX.bin (out/09/09000001.bin); ids are hexadecimal, never decimal";

struct RefusedIdCase {
    std::string name;
    std::string id;
};

// Most of these are close to an accepted form. 150994945 is 0x09000001 in decimal but has nine
// digits, 9000001 would need its 0x, and 0x000000001 has nine digits after the prefix although its
// value would fit. The range and the glob are selections, which ls accepts and these subcommands
// do not.
const RefusedIdCase REFUSED_ID_CASES[] = {
    {"decimal", "150994945"},
    {"seven_digits", "9000001"},
    {"nine_digits", "090000001"},
    {"nine_prefixed_digits", "0x000000001"},
    {"not_a_digit", "0x0900000G"},
    {"path_not_of_a_file_name", "out/09/table.bin"},
    {"a_range", "0x09000001-0x09000002"},
    {"a_glob", "0900*"},
};

class RefusedId : public ::testing::TestWithParam<RefusedIdCase> {};

// With -a the operand can only be an id; without, it could have been an archive too.
TEST_P(RefusedId, IsAUsageErrorShowingTheAcceptedForms) {
    const ToolArchive archive = sound_archive();
    const std::string& id = GetParam().id;
    for (const std::string subcommand : {"cat", "motion-table"}) {
        const ToolRun given = run_tool({subcommand, id, "-a", archive.path()});
        EXPECT_EQ(given.exit_status, 2);
        EXPECT_EQ(given.out, "");
        EXPECT_EQ(first_line(given.err),
                  "marrowvale: ID: '" + id + "' is not a file id: " + ID_FORMS);
        // The archive now comes from the variable, which leaves the id as the first operand, so
        // the message has to name both readings.
        const ToolRun first =
            run_tool({subcommand, id}, {"MARROWVALE_PORTAL_DAT=" + archive.path()});
        EXPECT_EQ(first.exit_status, 2);
        EXPECT_EQ(first_line(first.err),
                  "marrowvale: '" + id +
                      "' is neither an archive that exists nor a file id: " + ID_FORMS);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedId, ::testing::ValuesIn(REFUSED_ID_CASES),
                         case_name<RefusedIdCase>);

TEST(Cat, AChainPastTheEndNamesTheFileAndTheOffset) {
    const ToolArchive archive = damaged_archive();
    // Either way of reading has to follow the block chain, so --raw does not avoid the failure,
    // and none of the file's bytes may be written before it is reported.
    for (const bool raw : {false, true}) {
        std::vector<std::string> arguments = {"cat", "0x02000001", "-a", archive.path()};
        if (raw) arguments.emplace_back("--raw");
        const ToolRun run = run_tool(arguments);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "marrowvale: " + archive.path() +
                               ": the block chain of file 0x02000001 runs past the end of the "
                               "archive at 0x7FFFFF00 (" +
                               std::to_string(archive.length()) + " bytes)\n");
    }
}

}  // namespace
}  // namespace marrowvale_tool_test
