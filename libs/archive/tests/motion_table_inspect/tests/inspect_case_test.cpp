// SPDX-License-Identifier: MIT
// The inspection case run in-process: locating the archive, its failures, and the sample archives.

#include <motion_table_inspect/inspect_case.hpp>
#include <motion_table_report/report.hpp>
#include <motion_table_report_comparison/report_comparison.hpp>

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/error.hpp>
#include <marrowvale_harness/assert.hpp>
#include <marrowvale_common/entry_exists.hpp>
#include <marrowvale_test_support/archive_writer.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>
#include <marrowvale_test_support/temp_path.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace motion_table_inspect {
namespace {

namespace fs = std::filesystem;
using marrowvale_test_support::FileSpec;
using marrowvale_test_support::TempDir;
using motion_table_report::StringSink;

// What the case writes, or the message it fails with.
struct Outcome {
    // Kept on failure too, so a test can check that nothing was written before the case failed.
    std::string output;
    // Empty when the case returned normally, which includes a skip.
    std::optional<std::string> failure;
};

// Only `TestFailure` becomes an outcome; another exception leaves this function and fails the
// calling test.
Outcome run_case(std::optional<fs::path> discovered, const fs::path& fallback) {
    StringSink sink;
    try {
        inspect_motion_table(std::move(discovered), fallback, sink);
    } catch (const marrowvale_harness::TestFailure& failure) {
        return {sink.text(), failure.message};
    }
    return {sink.text(), std::nullopt};
}

void write_archive(const fs::path& path, std::vector<FileSpec> files) {
    marrowvale_test_support::write_archive(std::move(files)).write_to(path);
}

// Only the fallback file is created. The first check therefore shows that a discovered path is
// returned without having to exist, while the last shows that a missing fallback gives nothing.
TEST(LocateArchive, PrefersTheDiscoveredPathThenTheFallback) {
    TempDir dir;
    std::ofstream(dir.file("client_portal.dat")) << "x";
    const fs::path fallback = dir.file("client_portal.dat");
    const fs::path missing = dir.file("missing.dat");
    EXPECT_EQ(locate_archive(dir.file("portal.dat"), fallback), dir.file("portal.dat"));
    EXPECT_EQ(locate_archive(std::nullopt, fallback), fallback);
    EXPECT_EQ(locate_archive(std::nullopt, missing), std::nullopt);
}

// A missing archive is not a failure: the case returns normally and its only output is the skip
// line.
TEST(InspectCase, SkipsWithOneLineWhenNoArchiveIsFound) {
    TempDir dir;
    const Outcome outcome = run_case(std::nullopt, dir.file("client_portal.dat"));
    EXPECT_EQ(outcome.failure, std::nullopt);
    EXPECT_EQ(outcome.output,
              "[inspect_human_motion_table] SKIP — no client_portal.dat available\n");
}

// The table is stored in the archive under `HUMAN_MOTION_TABLE_ID` but carries a different id in
// its own bytes. The title must show the inner one, which tells the two apart.
TEST(InspectCase, ReportsTheTableWithTheIdStoredInIt) {
    TempDir dir;
    marrowvale_test_support::MotionTable table;
    table.id = 0x0900ABCD;
    table.default_style = 0x8000003C;
    // A single cycle with an empty record: key 0x003C0003 is substate 0x0003 of stance 0x8000003C,
    // the default style above.
    table.cycles = {{0x003C0003, {}}};
    write_archive(dir.file("portal.dat"),
                  {FileSpec{.id = HUMAN_MOTION_TABLE_ID,
                            .bytes = marrowvale_test_support::serialize_motion_table(table),
                            .compress = true}});
    const Outcome outcome = run_case(dir.file("portal.dat"), dir.file("client_portal.dat"));
    ASSERT_EQ(outcome.failure, std::nullopt);
    // The expected text is made from the table in memory, so the comparison also covers writing it
    // to a compressed entry and reading it back.
    StringSink expected;
    motion_table_report::write_report(table, expected);
    EXPECT_EQ(outcome.output, expected.text());
    EXPECT_NE(outcome.output.find("Motion table 0x0900ABCD (human character)"), std::string::npos);
}

TEST(InspectCase, FailsWhenTheArchiveCannotBeOpened) {
    TempDir dir;
    // A directory passes the existence check made on the fallback but cannot be opened as an
    // archive, so the case gets past the skip and fails at opening.
    fs::create_directory(dir.file("client_portal.dat"));
    // Found at the fallback, but a directory.
    const Outcome outcome = run_case(std::nullopt, dir.file("client_portal.dat"));
    // Opens the same directory again to obtain the error, so the expected message follows the
    // library's wording instead of a fixed string.
    const auto error = marrowvale_dat::DatDatabase::open(dir.file("client_portal.dat"));
    ASSERT_FALSE(error.has_value());
    EXPECT_EQ(outcome.failure,
              "open client_portal.dat: " + marrowvale_dat::error::debug_string(error.error()));
    EXPECT_EQ(outcome.output, "");
}

TEST(InspectCase, FailsWhenTheTableIsMissing) {
    TempDir dir;
    // The archive is valid but holds only the neighbouring id, so opening succeeds and the lookup
    // fails.
    write_archive(dir.file("portal.dat"), {FileSpec{.id = 0x09000002, .bytes = {1, 2, 3, 4}}});
    const Outcome outcome = run_case(dir.file("portal.dat"), dir.file("client_portal.dat"));
    // The number in NotFound is the id in decimal: 0x09000001 is 150994945.
    EXPECT_EQ(outcome.failure,
              "motion table 0x09000001 must exist in retail portal: NotFound(150994945)");
    EXPECT_EQ(outcome.output, "");
}

TEST(InspectCase, FailsWhenTheTableCannotBeRead) {
    TempDir dir;
    // The id, the default style and half of the style default count.
    write_archive(dir.file("portal.dat"),
                  {FileSpec{.id = HUMAN_MOTION_TABLE_ID, .bytes = std::vector<std::uint8_t>(10)}});
    const Outcome outcome = run_case(dir.file("portal.dat"), dir.file("client_portal.dat"));
    // The reason is taken from the library's own end-of-data error, so only the text before it is
    // fixed here.
    const std::string end_of_data =
        marrowvale_dat::to_string(marrowvale_dat::ReadError::end_of_data());
    // The entry's bytes are all zero, its stored id included, so the 0x09000001 in this message
    // does not come from them.
    EXPECT_EQ(outcome.failure,
              "MotionTable::read should succeed on retail 0x09000001: " + end_of_data);
    EXPECT_EQ(outcome.output, "");
}

// The sample archives with the reports expected of them, compared by the swing-group rule.
class SampleArchiveTest : public ::testing::TestWithParam<const char*> {};

// Runs the case on a stored archive and compares the report with the text kept beside it under the
// same base name.
TEST_P(SampleArchiveTest, ReportMatchesTheExpectedText) {
    const fs::path samples = MARROWVALE_SAMPLES_DIR;
    const fs::path archive = samples / (std::string(GetParam()) + ".dat");
    const fs::path expected_path = samples / (std::string(GetParam()) + ".expected.txt");
    // Both files are needed, so the test is skipped when either is absent.
    if (!marrowvale_common::entry_exists(archive) ||
        !marrowvale_common::entry_exists(expected_path)) {
        GTEST_SKIP() << "no sample at " << archive;
    }
    std::ostringstream expected;
    // Binary mode keeps line endings as stored, because the comparison works on bytes.
    expected << std::ifstream(expected_path, std::ios::binary).rdbuf();

    // The sample is passed as the discovered path, which is preferred, so the fallback plays no
    // part.
    const Outcome outcome = run_case(archive, samples / "client_portal.dat");
    ASSERT_EQ(outcome.failure, std::nullopt);
    // A plain string comparison would be too strict, since rows within a swing group may come in a
    // different order.
    const auto difference = motion_table_report::report_difference(outcome.output, expected.str());
    EXPECT_EQ(difference, std::nullopt) << difference.value_or("");
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleArchiveTest,
                         ::testing::Values("four-empty-maps", "human-like-compressed",
                                           "random-table"),
                         [](const auto& instance) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "four-empty-maps" becomes "four_empty_maps".
                             std::string name = instance.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace motion_table_inspect
