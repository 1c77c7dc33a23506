// SPDX-License-Identifier: MIT
// motion-table: the report is byte for byte what the inspection case writes for the same table,
// from its first rule line to its last; any other table's header leaves out the human
// character; JSON and the graph are whole documents for their readers.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <motion_table_report_comparison/report_comparison.hpp>

#include <marrowvale_test_support/motion_table_writer.hpp>
#include <marrowvale_testing/child_process.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#ifndef MARROWVALE_INSPECT_PATH
#error "MARROWVALE_INSPECT_PATH must name the inspection program"
#endif
#ifndef MARROWVALE_JSON_EXAMPLE_PATH
#error "MARROWVALE_JSON_EXAMPLE_PATH must name examples/motion_table_json"
#endif

namespace marrowvale_tool_test {
namespace {

// Parentheses matter here: with braces, 68 and '=' would be taken as a list of two characters
// instead of a count and a fill.
const std::string RULE(68, '=');
// The leading blank is part of the text, so erasing it leaves no stray blank in the header.
const std::string HUMAN_CHARACTER = " (human character)";

// The report the inspection case writes on `archive`: from its first rule line to its last.
std::string inspection_report(const std::string& archive) {
    // The archive is handed over as an environment entry instead of an argument, and the report is
    // read from standard error, not standard output.
    const auto run = marrowvale_testing::run_child(
        MARROWVALE_INSPECT_PATH,
        {"inspect_human_motion_table_0x09000001", "--exact", "--nocapture"},
        {"MARROWVALE_PORTAL_DAT=" + archive});
    EXPECT_EQ(run.exit_status, 0) << run.out;
    // Searching from both ends drops whatever is printed around the report. With a single rule
    // line both searches find the same place, which counts as no report.
    const std::size_t first = run.err.find(RULE + "\n");
    const std::size_t last = run.err.rfind(RULE + "\n");
    if (first == std::string::npos || last == first) {
        // Records the failure without a fatal assertion, which could not be used in a function
        // that returns a string. The caller then gets an empty text.
        ADD_FAILURE() << "no report in: " << run.err;
        return {};
    }
    // The length takes in the last rule and its newline. With the first rule at 100 and the last
    // at 500, it is 500 + 68 + 1 - 100 = 469 characters.
    return run.err.substr(first, last + RULE.size() + 1 - first);
}

TEST(MotionTable, TheReportIsTheInspectionCases) {
    const ToolArchive archive = sound_archive();
    const ToolRun run = run_tool({"motion-table", "0x09000001", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    const std::string expected = inspection_report(archive.path());
    // Makes sure there is a full report to compare with, so that two empty or stunted texts cannot
    // pass as equal.
    ASSERT_GT(lines_of(expected).size(), 1000u);
    EXPECT_EQ(motion_table_report::report_difference(run.out, expected), std::nullopt);
    // Shows two things at once: report is the default format, and an id may be given without 0x.
    EXPECT_EQ(
        run_tool({"motion-table", "09000001", "--format", "report", "-a", archive.path()}).out,
        run.out);
}

TEST(MotionTable, AnotherTablesReportLeavesOutTheHumanCharacter) {
    const ToolArchive archive = sound_archive();
    const ToolRun run = run_tool({"motion-table", "0x09000002", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");

    // The same table under the human table's id, as the inspection case reports it.
    const ToolArchive as_human = [] {
        // The empty archive supplies the file on disk. Its contents are then replaced by an
        // archive holding the one table, and written to the same path, so that the object and the
        // file agree.
        ToolArchive made = empty_archive();
        made.written = marrowvale_test_support::write_archive(
            {FileSpec{.id = HUMAN_TABLE_ID,
                      .bytes = marrowvale_test_support::serialize_motion_table(creature_table())}});
        made.written.write_to(made.file->path());
        return made;
    }();
    std::string expected = inspection_report(as_human.path());
    const std::size_t at = expected.find(HUMAN_CHARACTER);
    // Has to come before the erase, which would throw std::out_of_range for a position of npos.
    ASSERT_NE(at, std::string::npos);
    expected.erase(at, HUMAN_CHARACTER.size());
    EXPECT_EQ(lines_of(run.out)[1],
              "Motion table 0x09000002 — default_style 0x8000003C (HandCombat)");
    EXPECT_EQ(motion_table_report::report_difference(run.out, expected), std::nullopt);
}

struct FailureCase {
    std::string name;
    // Picks which of the two archives the case opens, as the test builds it afresh for each case.
    bool damaged;  // the damaged archive, else the sound one
    std::string id;
    std::string message;  // after "marrowvale: PATH: "
};

// The note on the type appears only when the id's high byte is not 0x09, and it follows any other
// message. The offsets are where a four-byte value begins that does not fit: at 0xC it would need
// 16 bytes of 15, at 0x8 it would need 12 of 10, and at 0x2C it would need 48 of 47.
const FailureCase FAILURE_CASES[] = {
    {"missing_id", false, "0x09000099", "file 0x09000099 is not in the archive"},
    // A file of another type says so: the id is most likely mistyped.
    {"not_a_table", false, "0x0A000001",
     "motion table 0x0A000001 is cut short: a value at offset 0xC runs past the end of its 15 "
     "bytes (file 0x0A000001 has type 0x0A, not 0x09)"},
    {"empty_file", false, "0x0D000003",
     "motion table 0x0D000003 is cut short: a value at offset 0x0 runs past the end of its 0 "
     "bytes (file 0x0D000003 has type 0x0D, not 0x09)"},
    {"missing_id_of_another_type", false, "0x01000009",
     "file 0x01000009 is not in the archive (file 0x01000009 has type 0x01, not 0x09)"},
    {"damaged_file_of_another_type", true, "0x02000001",
     "the block chain of file 0x02000001 runs past the end of the archive at 0x7FFFFF00 (67584 "
     "bytes) (file 0x02000001 has type 0x02, not 0x09)"},
    {"cut_table", true, "0x09000003",
     "motion table 0x09000003 is cut short: a value at offset 0x8 runs past the end of its 10 "
     "bytes"},
    {"cut_in_a_velocity", true, "0x09000004",
     "motion table 0x09000004 is cut short: a value at offset 0x2C runs past the end of its 47 "
     "bytes while parsing field 'y' in Vector3"},
};

class MotionTableFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(MotionTableFailure, IsOneLineInEveryFormat) {
    const ToolArchive archive = GetParam().damaged ? damaged_archive() : sound_archive();
    // The message may not depend on the format, and standard output stays empty, so that a reader
    // of JSON or a graph never gets the start of a broken document.
    for (const std::string format : {"report", "json", "dot"}) {
        const ToolRun run =
            run_tool({"motion-table", GetParam().id, "--format", format, "-a", archive.path()});
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "marrowvale: " + archive.path() + ": " + GetParam().message + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MotionTableFailure, ::testing::ValuesIn(FAILURE_CASES),
                         case_name<FailureCase>);

TEST(MotionTable, JsonIsOneDocumentOfTheTable) {
    const ToolArchive archive = sound_archive();
    for (const std::uint32_t id : {HUMAN_TABLE_ID, CREATURE_TABLE_ID}) {
        const ToolRun run = run_tool(
            {"motion-table", fmt::format("{:08X}", id), "--format", "json", "-a", archive.path()});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.err, "");
        // parse throws on any text after the first value, so getting past this line shows that the
        // output is one document.
        const nlohmann::json table = nlohmann::json::parse(run.out);
        EXPECT_EQ(table.at("id"), fmt::format("0x{:08X}", id));
        // Both tables' default styles are named stances.
        EXPECT_TRUE(table.at("default_style").get<std::string>().starts_with("0x8000"));
        EXPECT_TRUE(table.at("default_style_name").is_string());
    }
}

// A program of another project, over the installed formats library, writes the same text.
TEST(MotionTable, TheJsonExampleWritesWhatTheToolWrites) {
    const ToolArchive archive = sound_archive();
    for (const std::uint32_t id : {HUMAN_TABLE_ID, CREATURE_TABLE_ID}) {
        const std::string hex = fmt::format("0x{:08X}", id);
        const ToolRun run =
            run_tool({"motion-table", hex, "--format", "json", "-a", archive.path()});
        // The example takes the archive first and then the id, both without option names. The
        // empty list means no environment entries are passed along.
        const auto example =
            marrowvale_testing::run_child(MARROWVALE_JSON_EXAMPLE_PATH, {archive.path(), hex}, {});
        EXPECT_EQ(example.exit_status, 0) << example.err;
        EXPECT_EQ(example.out, run.out) << hex;
    }
}

TEST(MotionTable, TheGraphIsOneThatGraphvizDraws) {
    const ToolArchive archive = sound_archive();
    const ToolRun run =
        run_tool({"motion-table", "0x09000002", "--format", "dot", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with("digraph ")) << run.out;
    const std::filesystem::path dot = "/usr/bin/dot";
    // Placed after the checks that need only the tool, so that those still run where Graphviz is
    // missing.
    if (!std::filesystem::exists(dot)) GTEST_SKIP() << "Graphviz is not installed";
    marrowvale_test_support::TempFile graph(".dot");
    // The stream is a temporary and closes at the end of this statement, so the whole graph is in
    // the file before dot opens it.
    std::ofstream(graph.path(), std::ios::binary) << run.out;
    const auto drawn =
        marrowvale_testing::run_child(dot.string(), {"-Tsvg", graph.path().string()}, {});
    EXPECT_EQ(drawn.exit_status, 0) << drawn.err;
    EXPECT_NE(drawn.out.find("<svg"), std::string::npos);
}

// 200,000 link groups without records would be 200,000 nodes: the graph keeps 5,000, and both
// the graph and standard error say what it left out.
TEST(MotionTable, AGraphTooLargeToDrawIsCutAndSaysSo) {
    constexpr std::uint32_t GROUPS = 200'000;
    marrowvale_test_support::MotionTableBytes table;
    // The sections before the last are empty, so the link groups alone account for the nodes.
    table.u32(0x0900'0005).u32(0x8000'003D).count(0).map_count(0).map_count(0).count(GROUPS);
    for (std::uint32_t i = 0; i < GROUPS; ++i) {
        // Each group gets a key of its own and no records. The low half stays below 50,000 and so
        // never spills into the high half, which runs from 0x3C to 0x3F: group 123,456 has 0x3E
        // above and 23,456 below.
        table.u32(((0x3C + i / 50'000) << 16) | (i % 50'000)).map_count(0);
    }
    const ToolArchive archive = archive_of_files({{.id = 0x0900'0005, .bytes = table.bytes()}});
    const ToolRun run =
        run_tool({"motion-table", "0x09000005", "--format", "dot", "-a", archive.path()});
    // Leaving nodes out is not a failure: the status stays 0 and only the message tells of it.
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "marrowvale: " + archive.path() +
                           ": motion table 0x09000005: the graph leaves out 195000 of 200000 "
                           "nodes and 0 of 0 edges, to stay small enough for Graphviz to draw\n");
    // The note is a comment in the graph itself, so it stays with the graph when standard error is
    // not kept.
    EXPECT_TRUE(
        run.out.starts_with("digraph motion_table {\n  // left out: 195000 of 200000 "
                            "nodes and 0 of 0 edges, to draw at most 5000 nodes and 5000 "
                            "edges\n"))
        << run.out.substr(0, 200);
    // The cut falls between whole statements and the closing brace is still written.
    EXPECT_TRUE(run.out.ends_with("}\n"));
}

}  // namespace
}  // namespace marrowvale_tool_test
