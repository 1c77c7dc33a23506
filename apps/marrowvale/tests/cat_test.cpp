// cat: a file's bytes, decompressed unless --raw, exactly; missing and damaged files reported in
// words with their ids in hexadecimal.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <gtest/gtest.h>

namespace marrowvale_tool_test {
namespace {

struct CatCase {
    std::string name;
    std::string id;  // as given on the command line
    std::uint32_t file;
    bool raw;
};

const CatCase CAT_CASES[] = {
    {"stored_over_several_blocks", "0x01000001", BINARY_ID, false},
    {"stored_given_in_decimal", "16777217", BINARY_ID, false},
    {"compressed", "0x01000002", COMPRESSED_ID, false},
    {"compressed_raw", "0x01000002", COMPRESSED_ID, true},
    {"stream_shorter_than_declared", "0x03000001", SHORT_STREAM_ID, false},
    {"stream_shorter_than_declared_raw", "0x03000001", SHORT_STREAM_ID, true},
    {"motion_table", "0x09000001", HUMAN_TABLE_ID, false},
    {"stored_raw_is_the_same", "0x09000002", CREATURE_TABLE_ID, true},
    {"lower_case_hex", "0x0a000001", TEXT_ID, false},
    {"empty", "0x0D000003", EMPTY_ID, false},
};

class Cat : public ::testing::TestWithParam<CatCase> {};

TEST_P(Cat, WritesTheFilesBytes) {
    const ToolArchive archive = sound_archive();
    std::vector<std::string> arguments = {"cat", GetParam().id, "-a", archive.path()};
    if (GetParam().raw) arguments.push_back("--raw");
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
        if (raw) arguments.push_back("--raw");
        const ToolRun run = run_tool(arguments);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "marrowvale: " + archive.path() +
                               ": file 0x09000099 is not in the archive\n");
    }
    const ToolRun debug = run_tool({"cat", "150995097", "--debug", "-a", archive.path()});
    EXPECT_EQ(debug.err, "marrowvale: " + archive.path() +
                             ": file 0x09000099 is not in the archive (debug: "
                             "NotFound(0x09000099))\n");
}

TEST(Cat, AChainPastTheEndNamesTheFileAndTheOffset) {
    const ToolArchive archive = damaged_archive();
    for (const bool raw : {false, true}) {
        std::vector<std::string> arguments = {"cat", "0x02000001", "-a", archive.path()};
        if (raw) arguments.push_back("--raw");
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
