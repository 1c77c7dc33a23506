// SPDX-License-Identifier: MIT
// Which archive the program reads (--archive or the first operand that is no id, then
// MARROWVALE_PORTAL_DAT, then ./portal.dat, never the tree it was built from; a path that names
// nothing is an error, never passed over), and what it says of an archive it cannot open. Every
// subcommand opens the archive the same way.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <marrowvale_dat/format.hpp>
#include <marrowvale_test_support/temp_path.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace marrowvale_tool_test {
namespace {

using marrowvale_test_support::TempDir;

// Runs the tool on archives built for each test and compares its exit status, standard output and
// standard error. Status 1 stands for an archive that cannot be opened and 2 for an operand that
// cannot be understood. Many of the failure tests also put a readable archive in a place of lower
// rank, so that falling back to it would show as a success. Tests in which ./portal.dat matters go
// through run_in, which sets the working directory. The wording of the messages is held in tables
// that feed the parameterised tests.
const std::string VARIABLE = "MARROWVALE_PORTAL_DAT";

TEST(ArchiveLocation, AGivenPathThatNamesNothingIsAnError) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const std::string missing = folder.file("missing.dat").string();
    // The variable names a readable archive, so a fallback to it would end with status 0 and fail
    // the test.
    const ToolRun run = run_tool({"info", "-a", missing}, {VARIABLE + "=" + archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "marrowvale: " + missing + ": No such file or directory (named by --archive)\n");
}

TEST(ArchiveLocation, AnEmptyGivenPathNamesNothing) {
    const ToolArchive archive = sound_archive();
    // The empty string is passed as an argument of its own, so --archive counts as given. This
    // differs from an empty variable, which counts as unset.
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
    // The line count tells which archive was read: with -1 the listing has one line for each id
    // and no header or totals.
    EXPECT_EQ(lines_of(run.out).size(), given.ids().size());
}

TEST(ArchiveLocation, TheVariableIsUsedWithoutAGivenPath) {
    const ToolArchive named = sound_archive();
    const ToolRun run = run_tool({"info"}, {VARIABLE + "=" + named.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(first_line(run.out), "archive:          " + named.path());
}

// Runs the tool with the folder as its working directory, which decides what ./portal.dat means.
// The environment entries have the form NAME=value.
ToolRun run_in(const TempDir& folder, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment) {
    return run_tool_with({.working_directory = folder.path().string()}, arguments, environment);
}

TEST(ArchiveLocation, NothingFoundSaysWhereItLooked) {
    const TempDir folder;
    // The message shows the working directory with symbolic links resolved, so the expected path
    // is resolved too; a temporary folder can itself lie behind a link.
    const std::string where = std::filesystem::canonical(folder.path()).string();
    // An empty variable counts as unset.
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{}, std::vector<std::string>{VARIABLE + "="}}) {
        const ToolRun run = run_in(folder, {"verify"}, environment);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "marrowvale: no archive found: none was given with --archive or as the "
                  "first operand, " +
                      VARIABLE + " is not set, and nothing is at ./portal.dat (in " + where +
                      "); name an archive with -a PATH, as the first operand, "
                      "or with " +
                      VARIABLE + "\n");
    }
}

TEST(ArchiveLocation, PortalDatInTheWorkingFolderIsTheLastPlace) {
    const TempDir folder;
    const ToolArchive archive = sound_archive();
    // The copy stays in place for both runs: the first must find it, and the second must leave it
    // alone although it is readable.
    std::filesystem::copy_file(archive.path(), folder.file("portal.dat"));
    const ToolRun run = run_in(folder, {"info"}, {});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The path is shown as it was looked up, relative and with its "./", not as an absolute path.
    EXPECT_EQ(first_line(run.out), "archive:          ./portal.dat");

    // A variable that names nothing is a mistake to say, not a reason to read another archive.
    const std::string missing = folder.file("missing.dat").string();
    const ToolRun named = run_in(folder, {"info"}, {VARIABLE + "=" + missing});
    EXPECT_EQ(named.exit_status, 1);
    EXPECT_EQ(named.out, "");
    EXPECT_EQ(named.err, "marrowvale: " + missing + ": No such file or directory (named by " +
                             VARIABLE + ")\n");
}

// The archive as people give it: the first operand, before or after the subcommand, reads as
// -a does; the variable and ./portal.dat are then not looked at.
TEST(ArchiveOperand, IsTheArchiveBeforeOrAfterTheSubcommand) {
    const ToolArchive archive = sound_archive();
    const ToolArchive other = empty_archive();
    const TempDir folder;
    // The variable and ./portal.dat both lead to the other archive, so an operand not taken as the
    // archive would show that archive's contents instead.
    std::filesystem::copy_file(other.path(), folder.file("portal.dat"));
    // Two command lines that must behave alike: with_option sets the expectation and with_operand
    // is the one under test.
    struct Spelling {
        std::vector<std::string> with_option;
        std::vector<std::string> with_operand;
    };
    const std::string path = archive.path();
    // The path stands before the subcommand, right after it, and after options. In "--jobs 2 path
    // cat" the 2 belongs to --jobs and must not be taken for the first operand, while "--debug
    // path" and "--jobs=1 path" have no separate value before the path. Where ids or globs follow,
    // they must still be read as the selection once the path has been taken out.
    const std::vector<Spelling> spellings = {
        {{"-a", path, "ls"}, {path, "ls"}},
        {{"-a", path, "ls"}, {"ls", path}},
        {{"ls", "0900*", "-a", path}, {"ls", path, "0900*"}},
        {{"ls", "0900*", "-a", path}, {"--debug", path, "ls", "0900*"}},
        {{"ls", "--type", "09", "-a", path}, {"ls", "--type", "09", path}},
        {{"cat", "0x0A000001", "-a", path}, {"cat", path, "0x0A000001"}},
        {{"cat", "0x0A000001", "-a", path}, {"--jobs", "2", path, "cat", "0x0A000001"}},
        {{"info", "-a", path}, {"info", path}},
        {{"verify", "-a", path}, {"verify", "--jobs=1", path}},
        {{"motion-table", "0x09000002", "-a", path}, {"motion-table", path, "0x09000002"}},
    };
    for (const Spelling& spelling : spellings) {
        // The expected text comes from a run and not from a literal, so the test pins only that
        // both spellings agree. Folder and environment are the same for both, which leaves the
        // spelling as the one difference.
        const ToolRun expected =
            run_in(folder, spelling.with_option, {VARIABLE + "=" + other.path()});
        const ToolRun run = run_in(folder, spelling.with_operand, {VARIABLE + "=" + other.path()});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out, expected.out) << spelling.with_operand.front();
        EXPECT_EQ(run.err, expected.err);
    }
}

// An operand that reads as an id is one, even when a file of that name exists; with -a, no
// operand is the archive.
TEST(ArchiveOperand, AnIdIsNeverTheArchive) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    // The file named 0A000001 is itself a readable archive, so only the rule that an id wins keeps
    // the tool from opening it. The bytes must then come from the archive that the variable names.
    std::filesystem::copy_file(archive.path(), folder.file("0A000001"));
    const ToolRun id = run_in(folder, {"cat", "0A000001"}, {VARIABLE + "=" + archive.path()});
    EXPECT_EQ(id.exit_status, 0) << id.err;
    EXPECT_EQ(id.out, as_text(archive.content(TEXT_ID)));

    // The path is given twice: -a takes the first, so the second can only be a selection, and it
    // fails as one with status 2 although the file exists.
    const ToolRun given = run_in(folder, {"ls", "-a", archive.path(), archive.path()}, {});
    EXPECT_EQ(given.exit_status, 2);
    EXPECT_TRUE(first_line(given.err).starts_with("marrowvale: SELECTION: '" + archive.path() +
                                                  "' is not a file id, range or glob: "))
        << given.err;
}

// A command line with an operand that is no existing archive and nothing else the subcommand
// accepts. The name labels the test through case_name.
struct NeitherCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string message;  // the first line of standard error
};

// The part shared by the cat and ls messages; it leaves out "give" because each case leads into it
// with different words. It must stay above NEITHER_CASES, since these objects are initialised in
// the order of their definitions and the table copies this text.
const std::string ID_FORMS =
    "0x and 1 to 8 hexadecimal digits (0x9000001), exactly 8 hexadecimal digits (09000001) or a "
    "path ending in XXXXXXXX.bin (out/09/09000001.bin); ids are hexadecimal, never decimal";

// The wording follows what each subcommand takes: ids for cat, also ranges and globs for ls, and
// nothing besides the archive for info. In the cat case a valid id follows foo.dat, and that does
// not keep the first operand from being refused.
const NeitherCase NEITHER_CASES[] = {
    {"cat",
     {"cat", "foo.dat", "0x01000001"},
     "marrowvale: 'foo.dat' is neither an archive that exists nor a file id: give " + ID_FORMS},
    {"ls",
     {"ls", "foo.dat"},
     "marrowvale: 'foo.dat' is neither an archive that exists nor a file id, range or glob: give "
     "an id as " +
         ID_FORMS +
         "; a range as 0x09000000-0x0900FFFF; or a glob on the 8 digits, with * and ?, as "
         "'0900*' or '0x0900*'"},
    {"info",
     {"info", "foo.dat"},
     "marrowvale: 'foo.dat' is not an archive that exists, and info takes no other operand"},
};

class ArchiveOperandNeither : public ::testing::TestWithParam<NeitherCase> {};

TEST_P(ArchiveOperandNeither, IsAUsageErrorNamingBothReadings) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    // The variable names a readable archive, so the error can only come from the operand and not
    // from a lack of an archive.
    const ToolRun run = run_in(folder, GetParam().arguments, {VARIABLE + "=" + archive.path()});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(first_line(run.err), GetParam().message);
}

// Before the subcommand's name, a name that is no file can only have been meant as one of the two.
TEST(ArchiveOperand, BeforeTheSubcommandANameThatIsNoFileIsAUsageError) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const ToolRun run = run_in(folder, {"foo.dat", "ls"}, {VARIABLE + "=" + archive.path()});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(first_line(run.err),
              "marrowvale: 'foo.dat' is neither an archive that exists nor a subcommand");
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveOperandNeither, ::testing::ValuesIn(NEITHER_CASES),
                         case_name<NeitherCase>);

// The first length bytes of a sound archive. resize would pad with zeros if length were greater
// than the archive, so a caller that wants a cut must stay below its size; 330 and 399 both end
// inside the 400-byte header.
std::vector<std::uint8_t> header_of(std::size_t length) {
    const ToolArchive archive = sound_archive();
    std::vector<std::uint8_t> bytes = archive.written.bytes;
    bytes.resize(length);
    return bytes;
}

// A directory whose root node's chain starts past the end of the file.
std::vector<std::uint8_t> root_past_the_end() {
    // Only the header's root offset changes. The header can still be read in full, so opening gets
    // past it and fails on the directory.
    ToolArchive archive = sound_archive();
    archive.written.patch_u32(marrowvale_dat::format::HEADER_ROOT_OFFSET_POSITION, 0x7FFFF000);
    return archive.written.bytes;
}

// A node whose entry count is more than a node can hold.
std::vector<std::uint8_t> node_of_62_entries() {
    // 62 is the smallest count that is too large, as a node holds 61 entries.
    ToolArchive archive = sound_archive();
    archive.written.set_node_count(archive.written.root, 62);
    return archive.written.bytes;
}

// bytes is a function so that an archive is built when its test runs and not while the table is
// initialised. An empty message means that the text depends on the archive's length and is put
// together in the test.
struct OpenCase {
    std::string name;
    std::function<std::vector<std::uint8_t>()> bytes;
    std::string message;  // after "marrowvale: PATH: "
    std::string debug;    // what --debug adds, after " (debug: "
};

// The lengths choose the field at which reading stops: 330 ends inside file_size, and 399 is one
// byte short of the end of version_minor. The plain message stays the same but for the length, and
// only the debug text names the field. The debug texts for failed fields end at "(at " because
// they are compared as beginnings, which leaves the rest of that text open.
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
    {"root_node_past_the_end", root_past_the_end, "",
     "Io(Error { kind: UnexpectedEof, message: \"failed to fill whole buffer\" })"},
    {"node_of_62_entries", node_of_62_entries,
     "damaged directory: the directory node at 0x00006800 lists more entries than the 61 a node "
     "holds",
     "BinRead(ReadError { cause: Error { kind: UnexpectedEof, message: \"failed to fill whole "
     "buffer\" }, context: [\"While parsing field 'bit_flags' in DatFileEntry (at "},
};

// The parameterised tests run under the suite name Cases/OpenFailure, so the plain tests below can
// use the name OpenFailure without sharing this fixture.
class OpenFailure : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenFailure, IsOneLineInWordsAndTheDebugFormWithDebug) {
    const ToolArchive archive = archive_of_bytes(GetParam().bytes());
    std::string message = GetParam().message;
    // Only root_node_past_the_end comes here: its message holds the archive's length twice, and
    // that is known only once the archive has been built.
    if (message.empty()) {
        message = "damaged directory: the block chain of the directory node at 0x7FFFF000 runs "
                  "past the end of the archive at 0x7FFFF000 (" +
                  std::to_string(archive.length()) +
                  " bytes); not an archive of this kind, or its header is damaged (root_offset "
                  "0x7FFFF000 beyond the file's " +
                  std::to_string(archive.length()) + " bytes)";
    }
    const ToolRun run = run_tool({"info", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    // info shows the header whenever it can be read and can describe the file.
    const bool likely_none = message.contains("; not an archive of this kind");
    // Output is empty for the files of 0, 330 and 399 bytes, and for the root past the end, where
    // the header does not fit the file. With the node of 62 entries the header is sound, so info
    // prints it before it fails on the directory.
    EXPECT_EQ(run.out.empty(), archive.length() < 400 || likely_none) << run.out;
    EXPECT_EQ(run.err, "marrowvale: " + archive.path() + ": " + message + "\n");

    const ToolRun debug = run_tool({"info", "-a", archive.path(), "--debug"});
    EXPECT_EQ(debug.exit_status, 1);
    const std::string prefix = "marrowvale: " + archive.path() + ": " + message + " (debug: ";
    // The debug form follows the plain message on the same line, so the full plain message is part
    // of the prefix. The beginning, the closing bracket and the line count are checked, and the
    // text between them is left open.
    EXPECT_TRUE(debug.err.starts_with(prefix + GetParam().debug)) << debug.err;
    EXPECT_TRUE(debug.err.ends_with(")\n")) << debug.err;
    EXPECT_EQ(lines_of(debug.err).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenFailure, ::testing::ValuesIn(OPEN_CASES), case_name<OpenCase>);

TEST(OpenFailure, ADirectoryIsNoArchive) {
    const TempDir folder;
    const ToolRun run = run_tool({"info", "-a", folder.path().string()});
    EXPECT_EQ(run.exit_status, 1);
    // The path exists, so the message says what it is and leaves out the "named by --archive" that
    // a missing file gets.
    EXPECT_EQ(run.err,
              "marrowvale: " + folder.path().string() + ": is a directory, not an archive\n");
}

TEST(OpenFailure, AControlCharacterInThePathCannotBreakTheLine) {
    const TempDir folder;
    // The file name holds a real newline, while the expected message holds a backslash and an n,
    // which keeps the report on one line.
    const std::string path = folder.file("two\nlines.dat").string();
    const ToolRun run = run_tool({"info", "-a", path});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "marrowvale: " + folder.path().string() +
                           "/two\\nlines.dat: No such file or directory (named by --archive)\n");
}

// Every subcommand opens the archive, and fails alike when it cannot.
TEST(OpenFailure, EverySubcommandReportsItAlike) {
    const ToolArchive archive = archive_of_bytes(header_of(330));
    const TempDir folder;
    const std::string expected =
        "marrowvale: " + archive.path() +
        ": too short to be an archive: it is 330 bytes long, and the archive header alone needs "
        "400 bytes (it ends at offset 0x190)\n";
    // Each subcommand appears at least once, with ids only where one is needed to get past the
    // command line. The ls run with --json shows that no part of a JSON object is written when
    // opening fails.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"info"},
                                               {"ls"},
                                               {"ls", "--long", "--json"},
                                               {"cat", "0x01000001"},
                                               {"extract", "--to", folder.path().string()},
                                               {"verify"},
                                               {"motion-table", "0x09000001"}}) {
        std::vector<std::string> with_archive = arguments;
        with_archive.insert(with_archive.end(), {"-a", archive.path()});
        const ToolRun run = run_tool(with_archive);
        EXPECT_EQ(run.exit_status, 1) << arguments.front();
        EXPECT_EQ(run.out, "") << arguments.front();
        EXPECT_EQ(run.err, expected) << arguments.front();
    }
    // extract was given this folder as its target and must fail before it creates anything there.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace marrowvale_tool_test
