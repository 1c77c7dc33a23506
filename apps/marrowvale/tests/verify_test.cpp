// SPDX-License-Identifier: MIT
// verify: nothing but the summary for a sound archive; for a damaged one a line per damaged file,
// by ascending id, saying what is wrong, and no line for a sound one (a compressed stream shorter
// than its declared length included).

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <marrowvale_dat/dat_database.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace marrowvale_tool_test {
namespace {

// Runs verify on archives made by the helpers and compares exit status, error stream and report.
// Damage gives status 1, while a sound archive, or one with warnings alone, gives 0. Findings go
// to standard output, so the error stream is expected to be empty even for damage. Several cases
// repeat the run with other numbers of jobs, because the report must not depend on how the work is
// shared out. Cases that need a broken directory edit `written` in memory and call write_to again
// before the run.
TEST(Verify, ASoundArchiveGivesTheSummaryAlone) {
    const ToolArchive archive = sound_archive();
    for (const std::string jobs : {"1", "3"}) {
        const ToolRun run = run_tool({"verify", "--jobs", jobs, "-a", archive.path()});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.err, "");
        // Decompressed are the compressed text, the short stream and the human-like table, which
        // is also one of the two tables parsed.
        EXPECT_EQ(run.out, "7 files checked (3 decompressed, 2 motion tables parsed): all sound\n");
    }
}

TEST(Verify, ADamagedArchiveGivesALinePerDamagedFile) {
    const ToolArchive archive = damaged_archive();
    // Sixteen jobs are more than there are files, and the lines must still come by ascending id.
    for (const std::string jobs : {"1", "2", "16"}) {
        const ToolRun run = run_tool({"verify", "--jobs", jobs, "-a", archive.path()});
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, "");
        // The lost chain is flagged as compressed but never gets as far as being decompressed, so
        // that count stays at 3. The cut tables do count as parsed, which makes 4.
        EXPECT_EQ(
            run.out,
            "the block chain of file 0x02000001 runs past the end of the archive at "
            "0x7FFFFF00 (" +
                std::to_string(archive.length()) +
                " bytes)\n"
                "motion table 0x09000003 is cut short: a value at offset 0x8 runs past the end "
                "of its 10 bytes\n"
                "motion table 0x09000004 is cut short: a value at offset 0x2C runs past the "
                "end of its 47 bytes while parsing field 'y' in Vector3\n"
                "10 files checked (3 decompressed, 4 motion tables parsed): 3 damaged\n");
    }
}

TEST(Verify, TheSampleArchiveIsSoundOnEveryThread) {
    const ToolArchive archive = sample_archive(3000);
    const ToolRun run = run_tool({"verify", "--jobs", "4", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 1u);
    // Only the start and the end are compared, as the counts between them depend on what the
    // sample generator puts in.
    EXPECT_TRUE(lines[0].starts_with("3000 files checked (")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" motion tables parsed): all sound")) << lines[0];
}

// An alias is a warning, which alone would leave the status 0; bytes shared otherwise are damage.
TEST(Verify, SharedBytesAreDamageAndAnAliasAWarning) {
    const ToolArchive archive = sharing_archive();
    // OVERLAP_ID starts at this block.
    const std::uint32_t second_block = archive.written.files.front().blocks[1];
    for (const std::string jobs : {"1", "3"}) {
        const ToolRun run = run_tool({"verify", "--jobs", jobs, "-a", archive.path()});
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, "");
        // Although the overlapping file reads over two blocks, the message names one range, the
        // 1,024 bytes of the first shared block with its end included. It also names BINARY_ID,
        // the lowest id holding those bytes, and not the alias.
        EXPECT_EQ(run.out,
                  "warning: 0x01000003 is an alias of 0x01000001: the same offset, size and "
                  "flags\n" +
                      fmt::format("0x01000004 shares bytes 0x{:08X}-0x{:08X} with 0x01000001\n",
                                  second_block, second_block + 1023) +
                      "9 files checked (3 decompressed, 2 motion tables parsed): 1 damaged, 1 "
                      "warning\n");
    }
}

// Whether a file shares bytes does not depend on what is selected with it: the lower ids not
// selected are walked for the bytes they hold all the same.
TEST(Verify, AFileGetsOneVerdictWhateverIsSelected) {
    const ToolArchive archive = sharing_archive();
    const std::uint32_t second_block = archive.written.files.front().blocks[1];
    const std::string refused =
        fmt::format("0x01000004 shares bytes 0x{:08X}-0x{:08X} with 0x01000001\n", second_block,
                    second_block + 1023);
    // The first three selections leave BINARY_ID out, yet the message must name it as the other
    // holder of the bytes.
    const std::vector<std::string> selections[] = {{"0x01000004"},
                                                   {"0x01000003", "0x01000004"},
                                                   {"0x01000002-0x01000004"},
                                                   {"0100000?"},
                                                   {"--type", "01"}};
    for (const std::vector<std::string>& selection : selections) {
        SCOPED_TRACE(selection.front());
        std::vector<std::string> arguments{"verify", "-a", archive.path()};
        arguments.insert(arguments.end(), selection.begin(), selection.end());
        const ToolRun run = run_tool(arguments);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, "");
        // The alias warning can come first when the alias is selected too, so the line may start
        // the output or follow a newline; either way it is matched as a whole line.
        EXPECT_TRUE(run.out.starts_with(refused) ||
                    run.out.find("\n" + refused) != std::string::npos)
            << run.out;
    }
}

// A directory node whose chain runs into another node's bytes is damage of the directory.
TEST(Verify, OverlappingDirectoryNodesAreDamage) {
    ToolArchive archive = sound_archive();
    const marrowvale_test_support::WrittenNode& root = archive.written.nodes[archive.written.root];
    const std::uint32_t child = root.branches[0];
    // A zero here would mean that the root has no child whose bytes it could run into.
    ASSERT_NE(child, 0u);
    // The root reads 700 bytes of its first child's first block: its word and the 696 the root
    // lacks after its own first block.
    archive.written.set_next_block(root.blocks, 0, child);
    // The new link exists only in memory until the file is written again.
    archive.written.write_to(archive.file->path());
    const ToolRun run = run_tool({"verify", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    // The child is the node reported and the root the one holding the bytes. The range covers the
    // 700 bytes the root reads there, so it ends at child + 699.
    EXPECT_EQ(lines[0], fmt::format("the directory node at 0x{:08X} shares bytes 0x{:08X}-0x{:08X} "
                                    "with the directory node at 0x{:08X}",
                                    child, child, child + 699, root.offset()));
    // A damaged directory node adds to the same count as a damaged file.
    EXPECT_TRUE(lines[1].ends_with(": 1 damaged")) << lines[1];
}

// An id listed twice: the entry the walk meets first is not read, and named as a warning.
TEST(Verify, AShadowedEntryIsAWarning) {
    ToolArchive archive = sound_archive();
    // A copy taken before the edit, to be compared below with the entry that ends up shadowed.
    const marrowvale_dat::DatFileEntry text = archive.entry(TEXT_ID);
    // Looks for a node whose first entry is some other file; putting TEXT_ID over itself would
    // make no duplicate.
    std::size_t node = 0;
    while (archive.written.nodes[node].entries.front().id == TEXT_ID) ++node;
    // Keeps the other file's offset and size and changes the id alone, so the two entries for
    // TEXT_ID can be told apart. The id that stood here is no longer listed.
    marrowvale_dat::DatFileEntry entry = archive.written.nodes[node].entries.front();
    entry.id = TEXT_ID;
    archive.written.set_node_entry(node, 0, entry);
    archive.written.write_to(archive.file->path());
    const auto opened = marrowvale_dat::DatDatabase::open(archive.path());
    ASSERT_TRUE(opened.has_value());
    ASSERT_EQ(opened->shadowed().size(), 1u);
    const marrowvale_dat::DatFileEntry& shadowed = opened->shadowed().front();
    // Which of the two is met first depends on the order of the walk, so either is accepted, and
    // its size and offset go into the message expected below.
    EXPECT_TRUE(shadowed == text || shadowed == entry);

    const ToolRun run = run_tool({"verify", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0], fmt::format("warning: 0x0A000001 is listed more than once: its entry of {} "
                                    "bytes at offset 0x{:08X} is shadowed by a later one",
                                    shadowed.size, shadowed.offset));
    EXPECT_TRUE(lines[1].ends_with(": all sound, 1 warning")) << lines[1];
}

TEST(Verify, AnEmptyArchiveIsSound) {
    const ToolArchive archive = empty_archive();
    const ToolRun run = run_tool({"verify", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    // No files at all still gives the summary line and status 0, not an error.
    EXPECT_EQ(run.out, "0 files checked (0 decompressed, 0 motion tables parsed): all sound\n");
}

using nlohmann::ordered_json;

// Builds one finding as the report is expected to give it, the id as text with eight hexadecimal
// digits: 0x0D000003, not 218103811.
ordered_json finding(std::uint32_t id, std::string_view kind, const std::string& message) {
    return {{"id", fmt::format("0x{:08X}", id)}, {"kind", kind}, {"message", message}};
}

// --json tells what the text tells, with the same messages, as one object.
TEST(Verify, JsonGivesTheCountsTheFindingsAndTheStatus) {
    // Both are made ahead of the table, because the expected messages quote the length of one and
    // a block offset of the other.
    const ToolArchive damaged = damaged_archive();
    const ToolArchive sharing = sharing_archive();
    const std::uint32_t second_block = sharing.written.files.front().blocks[1];
    const struct {
        std::string name;
        // Null stands for the sound archive, which is made after the table and filled in at the
        // call.
        const ToolArchive* archive;
        int exit_status;
        ordered_json expected;
    } cases[] = {
        {"sound",
         nullptr,
         0,
         {{"files", 7},
          {"files_checked", 7},
          {"decompressed", 3},
          {"motion_tables_parsed", 2},
          {"damaged", ordered_json::array()},
          {"warnings", ordered_json::array()},
          {"status", "sound"}}},
        {"damaged",
         &damaged,
         1,
         {{"files", 10},
          {"files_checked", 10},
          {"decompressed", 3},
          {"motion_tables_parsed", 4},
          {"damaged",
           {finding(LOST_CHAIN_ID, "failed",
                    "the block chain of file 0x02000001 runs past the end of the archive at "
                    "0x7FFFFF00 (" +
                        std::to_string(damaged.length()) + " bytes)"),
            finding(CUT_TABLE_ID, "motion table",
                    "motion table 0x09000003 is cut short: a value at offset 0x8 runs past the "
                    "end of its 10 bytes"),
            finding(CUT_VELOCITY_ID, "motion table",
                    "motion table 0x09000004 is cut short: a value at offset 0x2C runs past the "
                    "end of its 47 bytes while parsing field 'y' in Vector3")}},
          {"warnings", ordered_json::array()},
          {"status", "damaged"}}},
        {"sharing",
         &sharing,
         1,
         {{"files", 9},
          {"files_checked", 9},
          {"decompressed", 3},
          {"motion_tables_parsed", 2},
          {"damaged",
           {finding(OVERLAP_ID, "refused",
                    fmt::format("0x01000004 shares bytes 0x{:08X}-0x{:08X} with 0x01000001",
                                second_block, second_block + 1023))}},
          {"warnings",
           {finding(ALIAS_ID, "alias",
                    "warning: 0x01000003 is an alias of 0x01000001: the same offset, size and "
                    "flags")}},
          {"status", "damaged"}}},
    };
    const ToolArchive sound = sound_archive();
    for (const auto& [name, archive, exit_status, expected] : cases) {
        SCOPED_TRACE(name);
        for (const std::string jobs : {"1", "3"}) {
            const ToolRun run = run_tool(
                {"verify", "--json", "--jobs", jobs, "-a", (archive ? archive : &sound)->path()});
            EXPECT_EQ(run.exit_status, exit_status);
            EXPECT_EQ(run.err, "");
            // ordered_json keeps its keys in the order given and compares them in that order, so
            // the order of the report's keys is checked as well.
            EXPECT_EQ(ordered_json::parse(run.out), expected);
        }
    }
}

TEST(Verify, JsonNamesAShadowedEntryAsAWarning) {
    ToolArchive archive = sound_archive();
    // As in the text case above, the first entry that is not already TEXT_ID is given that id,
    // which makes the duplicate.
    std::size_t node = 0;
    while (archive.written.nodes[node].entries.front().id == TEXT_ID) ++node;
    marrowvale_dat::DatFileEntry entry = archive.written.nodes[node].entries.front();
    entry.id = TEXT_ID;
    archive.written.set_node_entry(node, 0, entry);
    archive.written.write_to(archive.file->path());
    const ToolRun run = run_tool({"verify", "--json", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    const ordered_json report = ordered_json::parse(run.out);
    // Stops the test here if the count is off, before the elements are indexed.
    ASSERT_EQ(report["warnings"].size(), 1u);
    EXPECT_EQ(report["warnings"][0]["id"], "0x0A000001");
    EXPECT_EQ(report["warnings"][0]["kind"], "shadowed");
    // Only the start is compared, since the size and offset that follow depend on which of the two
    // entries is shadowed.
    EXPECT_TRUE(report["warnings"][0]["message"].get<std::string>().starts_with(
        "warning: 0x0A000001 is listed more than once"));
    // A warning leaves the status at "sound", in line with the exit status 0.
    EXPECT_EQ(report["status"], "sound");
}

}  // namespace
}  // namespace marrowvale_tool_test
