// Which archive the program reads (--archive, then MARROWVALE_PORTAL_DAT, then the library's own
// search; a path that names nothing is an error, never passed over), and what it says of an
// archive it cannot open. Every subcommand opens the archive the same way.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <marrowvale_test_support/archive_layout.hpp>
#include <marrowvale_test_support/temp_path.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace marrowvale_tool_test {
namespace {

using marrowvale_test_support::TempDir;

const std::string VARIABLE = "MARROWVALE_PORTAL_DAT";

TEST(ArchiveLocation, AGivenPathThatNamesNothingIsAnError) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const std::string missing = folder.file("missing.dat").string();
    const ToolRun run = run_tool({"info", "-a", missing}, {VARIABLE + "=" + archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "marrowvale: " + missing + ": No such file or directory (named by --archive)\n");
}

TEST(ArchiveLocation, AnEmptyGivenPathNamesNothing) {
    const ToolArchive archive = sound_archive();
    const ToolRun run = run_tool({"info", "-a", ""}, {VARIABLE + "=" + archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "marrowvale: the archive named by --archive is an empty path\n");
}

TEST(ArchiveLocation, AVariableThatNamesNothingIsAnError) {
    const TempDir folder;
    const std::string missing = folder.file("missing.dat").string();
    const ToolRun run = run_tool({"ls"}, {VARIABLE + "=" + missing});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "marrowvale: " + missing + ": No such file or directory (named by " +
                           VARIABLE + ")\n");
}

TEST(ArchiveLocation, TheGivenPathComesBeforeTheVariable) {
    const ToolArchive given = sound_archive();
    const ToolArchive named = empty_archive();
    const ToolRun run = run_tool({"ls", "-1", "-a", given.path()}, {VARIABLE + "=" + named.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(lines_of(run.out).size(), given.ids().size());
}

TEST(ArchiveLocation, TheVariableIsUsedWithoutAGivenPath) {
    const ToolArchive named = sound_archive();
    const ToolRun run = run_tool({"info"}, {VARIABLE + "=" + named.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(first_line(run.out), "archive:          " + named.path());
}

TEST(ArchiveLocation, NothingFoundSaysWhereItLooked) {
    if (std::filesystem::exists(MARROWVALE_SOURCE_DIR_PORTAL_DAT)) {
        GTEST_SKIP() << "an archive lies at " << MARROWVALE_SOURCE_DIR_PORTAL_DAT;
    }
    // An empty variable counts as unset.
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{}, std::vector<std::string>{VARIABLE + "="}}) {
        const ToolRun run = run_tool({"verify"}, environment);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "marrowvale: no archive found: --archive was not given, " + VARIABLE +
                               " is not set, and nothing is at " +
                               std::filesystem::path(MARROWVALE_SOURCE_DIR_PORTAL_DAT)
                                   .lexically_normal()
                                   .string() +
                               "; name an archive with --archive PATH or " + VARIABLE + "\n");
    }
}

std::vector<std::uint8_t> header_of(std::size_t length) {
    const ToolArchive archive = sound_archive();
    std::vector<std::uint8_t> bytes = archive.written.bytes;
    bytes.resize(length);
    return bytes;
}

// A directory whose root node's chain starts past the end of the file.
std::vector<std::uint8_t> root_past_the_end() {
    ToolArchive archive = sound_archive();
    archive.written.patch_u32(marrowvale_test_support::HEADER_ROOT_OFFSET_POSITION, 0x7FFFF000);
    return archive.written.bytes;
}

// A node whose entry count is more than a node can hold.
std::vector<std::uint8_t> node_of_62_entries() {
    ToolArchive archive = sound_archive();
    archive.written.set_node_count(archive.written.root, 62);
    return archive.written.bytes;
}

struct OpenCase {
    std::string name;
    std::function<std::vector<std::uint8_t>()> bytes;
    std::string message;  // after "marrowvale: PATH: "
    std::string debug;    // what --debug adds, after " (debug: "
};

const OpenCase OPEN_CASES[] = {
    {"empty_file", [] { return std::vector<std::uint8_t>{}; },
     "too short to be an archive: it is 0 bytes long, and the archive header alone needs 400 "
     "bytes (it ends at offset 0x190)",
     "BinRead(ReadError { cause: Error { kind: UnexpectedEof, message: \"failed to fill whole "
     "buffer\" }, context: [\"While parsing field 'magic' in DatHeader (at "},
    {"header_cut_in_file_size", [] { return header_of(330); },
     "too short to be an archive: it is 330 bytes long, and the archive header alone needs 400 "
     "bytes (it ends at offset 0x190)",
     "BinRead(ReadError { cause: Error { kind: UnexpectedEof, message: \"failed to fill whole "
     "buffer\" }, context: [\"While parsing field 'file_size' in DatHeader (at "},
    {"header_cut_in_its_last_field", [] { return header_of(399); },
     "too short to be an archive: it is 399 bytes long, and the archive header alone needs 400 "
     "bytes (it ends at offset 0x190)",
     "BinRead(ReadError { cause: Error { kind: UnexpectedEof, message: \"failed to fill whole "
     "buffer\" }, context: [\"While parsing field 'version_minor' in DatHeader (at "},
    {"root_node_past_the_end", root_past_the_end,
     "", "Io(Error { kind: UnexpectedEof, message: \"failed to fill whole buffer\" })"},
    {"node_of_62_entries", node_of_62_entries,
     "damaged directory: the directory node at 0x00006800 lists more entries than the 61 a node "
     "holds",
     "BinRead(ReadError { cause: Error { kind: UnexpectedEof, message: \"failed to fill whole "
     "buffer\" }, context: [\"While parsing field 'bit_flags' in DatFileEntry (at "},
};

class OpenFailure : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenFailure, IsOneLineInWordsAndTheDebugFormWithDebug) {
    const ToolArchive archive = archive_of_bytes(GetParam().bytes());
    std::string message = GetParam().message;
    if (message.empty()) {
        message = "damaged directory: the block chain of the directory node at 0x7FFFF000 runs "
                  "past the end of the archive at 0x7FFFF000 (" +
                  std::to_string(archive.length()) + " bytes)";
    }
    const ToolRun run = run_tool({"info", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "marrowvale: " + archive.path() + ": " + message + "\n");

    const ToolRun debug = run_tool({"info", "-a", archive.path(), "--debug"});
    EXPECT_EQ(debug.exit_status, 1);
    const std::string prefix = "marrowvale: " + archive.path() + ": " + message + " (debug: ";
    EXPECT_TRUE(debug.err.starts_with(prefix + GetParam().debug)) << debug.err;
    EXPECT_TRUE(debug.err.ends_with(")\n")) << debug.err;
    EXPECT_EQ(lines_of(debug.err).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenFailure, ::testing::ValuesIn(OPEN_CASES),
                         case_name<OpenCase>);

TEST(OpenFailure, ADirectoryIsNoArchive) {
    const TempDir folder;
    const ToolRun run = run_tool({"info", "-a", folder.path().string()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err,
              "marrowvale: " + folder.path().string() + ": is a directory, not an archive\n");
}

TEST(OpenFailure, AControlCharacterInThePathCannotBreakTheLine) {
    const TempDir folder;
    const std::string path = folder.file("two\nlines.dat").string();
    const ToolRun run = run_tool({"info", "-a", path});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "marrowvale: " + folder.path().string() +
                           "/two\\x0Alines.dat: No such file or directory (named by --archive)\n");
}

// Every subcommand opens the archive, and fails alike when it cannot.
TEST(OpenFailure, EverySubcommandReportsItAlike) {
    const ToolArchive archive = archive_of_bytes(header_of(330));
    const TempDir folder;
    const std::string expected =
        "marrowvale: " + archive.path() +
        ": too short to be an archive: it is 330 bytes long, and the archive header alone needs "
        "400 bytes (it ends at offset 0x190)\n";
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"info"}, {"ls"}, {"ls", "--long", "--json"}, {"cat", "0x01000001"},
             {"extract", "--to", folder.path().string()}, {"verify"},
             {"motion-table", "0x09000001"}}) {
        std::vector<std::string> with_archive = arguments;
        with_archive.insert(with_archive.end(), {"-a", archive.path()});
        const ToolRun run = run_tool(with_archive);
        EXPECT_EQ(run.exit_status, 1) << arguments.front();
        EXPECT_EQ(run.out, "") << arguments.front();
        EXPECT_EQ(run.err, expected) << arguments.front();
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace marrowvale_tool_test
