// SPDX-License-Identifier: MIT
// extract: every selected file as DIR/TT/XXXXXXXX.bin with exactly its bytes and its entry's
// timestamp, nothing else in the folder (no temporary or part-written file, whatever failed), an
// existing file left when it is identical and kept but reported when it differs (unless --force),
// failures reported while the other files are written, nothing written outside DIR (whatever
// stands at its type folders), a destination that takes no file named once, and every file asked
// for in one count.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <marrowvale_test_support/temp_path.hpp>
#include <marrowvale_testing/child_process.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace marrowvale_tool_test {
namespace {

using marrowvale_test_support::TempDir;
namespace fs = std::filesystem;

std::string relative_name(std::uint32_t id) {
    return fmt::format("{:02X}/{:08X}.bin", id >> 24, id);
}

// Every file under `folder` (relative path to its bytes); folders are not listed.
std::map<std::string, std::string> files_under(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_directory()) continue;
        std::ifstream in(item.path(), std::ios::binary);
        files[fs::relative(item.path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::map<std::string, std::string> expected_files(const ToolArchive& archive,
                                                  const std::vector<std::uint32_t>& ids,
                                                  bool raw = false) {
    std::map<std::string, std::string> files;
    for (const std::uint32_t id : ids) files[relative_name(id)] = as_text(archive.content(id, raw));
    return files;
}

void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file alone gets the verdict it gets among all the others: one sharing a lower id's bytes is
// refused; an alias of a lower id not selected is written with that id's bytes.
TEST(Extract, AFileGetsOneVerdictWhateverIsSelected) {
    const ToolArchive archive = sharing_archive();
    const std::uint32_t second_block = archive.written.files.front().blocks[1];
    {
        const TempDir folder;
        const ToolRun run = run_tool({"extract", "--to", folder.path().string(), "-a",
                                      archive.path(), fmt::format("0x{:08X}", OVERLAP_ID)});
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, fmt::format("marrowvale: {}: 0x01000004 shares bytes 0x{:08X}-0x{:08X} "
                                       "with 0x01000001\n",
                                       archive.path(), second_block, second_block + 1023));
        EXPECT_EQ(files_under(folder.path()), (std::map<std::string, std::string>{}));
    }
    {
        const TempDir folder;
        const ToolRun run = run_tool({"extract", "--to", folder.path().string(), "-a",
                                      archive.path(), fmt::format("0x{:08X}", ALIAS_ID)});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(files_under(folder.path()),
                  (std::map<std::string, std::string>{
                      {relative_name(ALIAS_ID), as_text(archive.content(BINARY_ID))}}));
    }
}

struct Counts {
    int written = 0;
    int unchanged = 0;
    int differs = 0;
    int refused = 0;
    int missing = 0;
    int failed = 0;
    int not_reached = 0;
};

std::string summary(const Counts& c, const fs::path& folder) {
    const int total =
        c.written + c.unchanged + c.differs + c.refused + c.missing + c.failed + c.not_reached;
    return fmt::format(
        "{} written, {} unchanged, {} {}, {} refused (shares bytes), {} missing from the archive, "
        "{} failed, {} not reached of {} {} in {}\n",
        c.written, c.unchanged, c.differs, c.differs == 1 ? "differs" : "differ", c.refused,
        c.missing, c.failed, c.not_reached, total, total == 1 ? "file" : "files", folder.string());
}

std::string differs_line(const fs::path& folder, std::uint32_t id) {
    return fmt::format(
        "marrowvale: {}: 0x{:08X}: differs from the archive, kept; --force replaces it\n",
        (folder / relative_name(id)).string(), id);
}

TEST(Extract, WritesEveryFileUnderItsTypeAndId) {
    const ToolArchive archive = sound_archive();
    for (const std::string jobs : {"1", "4"}) {
        const TempDir folder;
        const fs::path to = folder.path() / "new" / "folder";
        const ToolRun run =
            run_tool({"extract", "--to", to.string(), "--jobs", jobs, "-a", archive.path()});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, summary({.written = 7}, to));
        EXPECT_EQ(files_under(to), expected_files(archive, archive.ids()));
    }
}

TEST(Extract, TheSampleArchiveOnEveryThread) {
    const ToolArchive archive = sample_archive(3000);
    const TempDir folder;
    const ToolRun run =
        run_tool({"extract", "--to", folder.path().string(), "--jobs", "4", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, summary({.written = 3000}, folder.path()));
    EXPECT_EQ(files_under(folder.path()), expected_files(archive, archive.ids()));
}

TEST(Extract, RawWritesTheStoredBytes) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const ToolRun run =
        run_tool({"extract", "--raw", "--to", folder.path().string(), "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(files_under(folder.path()), expected_files(archive, archive.ids(), true));
}

TEST(Extract, TypeAndIdsSelectTogether) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const ToolRun run = run_tool({"extract", "--to", folder.path().string(), "--type", "0x09",
                                  "0x0A000001", "09000001", "0x0a000001", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, summary({.written = 3}, folder.path()));
    EXPECT_EQ(files_under(folder.path()),
              expected_files(archive, {HUMAN_TABLE_ID, CREATURE_TABLE_ID, TEXT_ID}));
}

TEST(Extract, AMissingIdIsReportedAndTheOthersWritten) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const ToolRun run = run_tool({"extract", "--to", folder.path().string(), "0x0B000000",
                                  "0x0A000001", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err,
              "marrowvale: " + archive.path() + ": 0x0B000000 matches no file in the archive\n");
    EXPECT_EQ(run.out, summary({.written = 1, .missing = 1}, folder.path()));
    EXPECT_EQ(files_under(folder.path()), expected_files(archive, {TEXT_ID}));
}

TEST(Extract, ExistingFilesThatDifferAreKeptUnlessForced) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    write_file(folder.path() / relative_name(BINARY_ID), "mine");
    write_file(folder.path() / relative_name(EMPTY_ID), "mine too");

    const ToolRun kept =
        run_tool({"extract", "--to", folder.path().string(), "-a", archive.path()});
    EXPECT_EQ(kept.exit_status, 1);
    EXPECT_EQ(kept.err,
              differs_line(folder.path(), BINARY_ID) + differs_line(folder.path(), EMPTY_ID));
    EXPECT_EQ(kept.out, summary({.written = 5, .differs = 2}, folder.path()));
    auto expected = expected_files(archive, archive.ids());
    expected[relative_name(BINARY_ID)] = "mine";
    expected[relative_name(EMPTY_ID)] = "mine too";
    EXPECT_EQ(files_under(folder.path()), expected);

    const ToolRun again =
        run_tool({"extract", "--to", folder.path().string(), "-a", archive.path()});
    EXPECT_EQ(again.exit_status, 1);
    EXPECT_EQ(again.out, summary({.unchanged = 5, .differs = 2}, folder.path()));

    const ToolRun forced =
        run_tool({"extract", "--force", "--to", folder.path().string(), "-a", archive.path()});
    EXPECT_EQ(forced.exit_status, 0);
    EXPECT_EQ(forced.err, "");
    EXPECT_EQ(forced.out, summary({.written = 7}, folder.path()));
    EXPECT_EQ(files_under(folder.path()), expected_files(archive, archive.ids()));

    const ToolRun unchanged =
        run_tool({"extract", "--to", folder.path().string(), "-a", archive.path()});
    EXPECT_EQ(unchanged.exit_status, 0);
    EXPECT_EQ(unchanged.out, summary({.unchanged = 7}, folder.path()));
}

TEST(Extract, ADamagedFileIsReportedAndSkipped) {
    const ToolArchive archive = damaged_archive();
    const TempDir folder;
    const ToolRun run = run_tool({"extract", "--to", folder.path().string(), "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "marrowvale: " + archive.path() +
                           ": the block chain of file 0x02000001 runs past the end of the "
                           "archive at 0x7FFFFF00 (" +
                           std::to_string(archive.length()) + " bytes)\n");
    EXPECT_EQ(run.out, summary({.written = 9, .failed = 1}, folder.path()));
    std::vector<std::uint32_t> sound = archive.ids();
    std::erase(sound, LOST_CHAIN_ID);
    EXPECT_EQ(files_under(folder.path()), expected_files(archive, sound));
}

// A write that fails halfway (the file size limit) leaves neither the file nor a temporary one.
// The alias is written once, as a hard link to the lower id's file; the file whose bytes overlap
// is refused, named, and counted apart.
TEST(Extract, AnAliasIsAHardLinkAndAnOverlapIsRefused) {
    const ToolArchive archive = sharing_archive();
    const std::uint32_t second_block = archive.written.files.front().blocks[1];
    for (const std::string jobs : {"1", "3"}) {
        const TempDir folder;
        const ToolRun run = run_tool(
            {"extract", "--jobs", jobs, "--to", folder.path().string(), "-a", archive.path()});
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, fmt::format("marrowvale: {}: 0x01000004 shares bytes 0x{:08X}-0x{:08X} "
                                       "with 0x01000001\n",
                                       archive.path(), second_block, second_block + 1023));
        EXPECT_EQ(run.out,
                  "8 written, 0 unchanged, 0 differ, 1 refused (shares bytes), 0 missing "
                  "from the archive, 0 failed, 0 not reached of 9 files in " +
                      folder.path().string() + "\n");
        std::vector<std::uint32_t> written = archive.ids();
        std::erase(written, OVERLAP_ID);
        std::erase(written, ALIAS_ID);
        std::map<std::string, std::string> expected = expected_files(archive, written);
        expected[relative_name(ALIAS_ID)] = as_text(archive.content(BINARY_ID));
        EXPECT_EQ(files_under(folder.path()), expected);
        EXPECT_TRUE(fs::equivalent(folder.path() / relative_name(ALIAS_ID),
                                   folder.path() / relative_name(BINARY_ID)));
        EXPECT_EQ(fs::hard_link_count(folder.path() / relative_name(BINARY_ID)), 2u);
    }
}

// A file size limit set as a shell sets it leaves SIGXFSZ at its default action, which ends a
// program that writes past it unless the program ignores the signal.
class DefaultFileSizeSignal {
public:
    DefaultFileSizeSignal() {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        ::sigaction(SIGXFSZ, &action, &previous_);
    }
    ~DefaultFileSizeSignal() { ::sigaction(SIGXFSZ, &previous_, nullptr); }
    DefaultFileSizeSignal(const DefaultFileSizeSignal&) = delete;
    DefaultFileSizeSignal& operator=(const DefaultFileSizeSignal&) = delete;

private:
    struct sigaction previous_ {};
};

// The files larger than the file size limit fail, each named, and leave neither the file nor a
// temporary one; the pass goes on with the rest, whether the signal the limit raises is ignored
// before the program starts or has its default action, on one thread or several.
TEST(Extract, AFileThatCannotBeWrittenWholeLeavesNothing) {
    const ToolArchive archive = sound_archive();
    constexpr std::uint64_t LIMIT = 2500;
    const struct {
        const char* name;
        bool signal_ignored;
        const char* jobs;
    } cases[] = {
        {"the signal ignored", true, "1"},
        {"the signal at its default action", false, "1"},
        {"the signal at its default action, several threads", false, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir folder;
        const std::vector<std::string> arguments{
            "extract", "--jobs", c.jobs, "--to", folder.path().string(), "-a", archive.path()};
        ToolRun run;
        if (c.signal_ignored) {
            run = run_tool_with({.file_size_limit = LIMIT}, arguments);
        } else {
            const DefaultFileSizeSignal default_action;
            std::vector<std::string> limited{"--fsize=" + std::to_string(LIMIT),
                                             MARROWVALE_TOOL_PATH};
            limited.insert(limited.end(), arguments.begin(), arguments.end());
            run = marrowvale_testing::run_child("/usr/bin/prlimit", limited, {});
        }
        std::vector<std::uint32_t> small;
        std::string errors;
        for (const std::uint32_t id : archive.ids()) {
            if (archive.content(id).size() <= LIMIT) {
                small.push_back(id);
            } else {
                errors += "marrowvale: " + (folder.path() / relative_name(id)).string() +
                          ": File too large\n";
            }
        }
        ASSERT_EQ(small.size(), 5u);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, errors);
        EXPECT_EQ(run.out, summary({.written = 5, .failed = 2}, folder.path()));
        EXPECT_EQ(files_under(folder.path()), expected_files(archive, small));
    }
}

TEST(Extract, AFolderThatCannotBeMadeIsReported) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const fs::path file = folder.path() / "file";
    write_file(file, "a file");
    const ToolRun run = run_tool({"extract", "--to", file.string(), "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "marrowvale: " + file.string() + ": exists and is not a folder\n");
}

// What stands at a name: its kind, its bytes (a symlink's target), and its modification time.
struct Snapshot {
    fs::file_type type = fs::file_type::not_found;
    std::string content;
    fs::file_time_type modified{};

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshot(const fs::path& path) {
    Snapshot taken;
    taken.type = fs::symlink_status(path).type();
    if (taken.type == fs::file_type::symlink) {
        taken.content = fs::read_symlink(path).string();
    } else if (taken.type == fs::file_type::regular) {
        std::ifstream in(path, std::ios::binary);
        taken.content = std::string(std::istreambuf_iterator<char>(in), {});
        taken.modified = fs::last_write_time(path);
    }
    return taken;
}

// The line of `text` that holds `part`, with its newline; empty when none does.
std::string line_with(const std::string& text, const std::string& part) {
    const std::size_t at = text.find(part);
    if (at == std::string::npos) return "";
    const std::size_t start = text.rfind('\n', at) + 1;  // npos + 1 is the start of the text
    return text.substr(start, text.find('\n', at) + 1 - start);
}

// What stands at DIR/TT before the run instead of a folder.
enum class AtTypeFolder : std::uint8_t { LinkToAFolderOutside, DanglingLink, RegularFile, Fifo };

struct TypeFolderCase {
    const char* name;
    ToolArchive (*archive)();
    std::uint8_t type;
    AtTypeFolder there;
    bool force;
    const char* kind;  // as the line names it
};

class TypeFolderNotAFolder : public ::testing::TestWithParam<TypeFolderCase> {};

// Whatever stands at a type folder's name is kept, and nothing is written through it, forced or
// not: it is named once with the count of its files, which fail; the other types are written. An
// alias in that folder fails with them, without a line of its own; a file refused for sharing
// bytes keeps its own verdict.
TEST_P(TypeFolderNotAFolder, IsKeptAndNamedOnceAndItsFilesFail) {
    const TypeFolderCase& c = GetParam();
    const ToolArchive archive = c.archive();
    const TempDir folder;
    const fs::path to = folder.path() / "out";
    const fs::path outside = folder.path() / "outside";
    const fs::path at = to / fmt::format("{:02X}", c.type);
    fs::create_directories(to);
    fs::create_directories(outside);
    switch (c.there) {
        case AtTypeFolder::LinkToAFolderOutside:
            fs::create_directory_symlink(outside, at);
            break;
        case AtTypeFolder::DanglingLink:
            fs::create_directory_symlink(outside / "nowhere", at);
            break;
        case AtTypeFolder::RegularFile:
            write_file(at, "not a folder");
            break;
        case AtTypeFolder::Fifo:
            ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0);
            break;
    }
    const Snapshot before = snapshot(at);

    std::vector<std::string> arguments{"extract", "--to", to.string(), "-a", archive.path()};
    if (c.force) arguments.emplace_back("--force");
    const ToolRun run = run_tool(arguments);

    std::vector<std::uint32_t> written;
    int lost = 0;
    std::string refused;
    for (const std::uint32_t id : archive.ids()) {
        if (id >> 24 != c.type) {
            written.push_back(id);
        } else if (id == OVERLAP_ID) {
            // Named as verify names it, whatever the run of bytes it gives.
            refused = "marrowvale: " + archive.path() + ": " +
                      line_with(run_tool({"verify", "-a", archive.path()}).out,
                                fmt::format("0x{:08X} shares bytes", id));
        } else {
            ++lost;
        }
    }
    EXPECT_EQ(run.exit_status, 1);
    std::string errors =
        fmt::format("marrowvale: {}: not a folder ({}), kept; its {} {} not written\n", at.string(),
                    c.kind, lost, lost == 1 ? "file was" : "files were");
    errors += refused;
    EXPECT_EQ(run.err, errors);
    EXPECT_EQ(run.out, summary({.written = static_cast<int>(written.size()),
                                .refused = refused.empty() ? 0 : 1,
                                .failed = lost},
                               to));
    EXPECT_EQ(snapshot(at), before);
    EXPECT_TRUE(fs::is_empty(outside));
    fs::remove(at);
    EXPECT_EQ(files_under(to), expected_files(archive, written));
}

INSTANTIATE_TEST_SUITE_P(
    Extract, TypeFolderNotAFolder,
    ::testing::Values(TypeFolderCase{"a_link_to_a_folder_outside", sound_archive, 0x01,
                                     AtTypeFolder::LinkToAFolderOutside, false, "a symbolic link"},
                      TypeFolderCase{"a_link_to_a_folder_outside_forced", sound_archive, 0x01,
                                     AtTypeFolder::LinkToAFolderOutside, true, "a symbolic link"},
                      TypeFolderCase{"a_dangling_link", sound_archive, 0x01,
                                     AtTypeFolder::DanglingLink, false, "a symbolic link"},
                      TypeFolderCase{"a_regular_file", sound_archive, 0x09,
                                     AtTypeFolder::RegularFile, false, "a regular file"},
                      TypeFolderCase{"a_fifo_for_one_file", sound_archive, 0x0A, AtTypeFolder::Fifo,
                                     true, "a FIFO"},
                      TypeFolderCase{"a_link_over_an_alias_and_an_overlap", sharing_archive, 0x01,
                                     AtTypeFolder::LinkToAFolderOutside, false, "a symbolic link"}),
    case_name<TypeFolderCase>);

// DIR itself is the user's to name, and a link there is followed.
TEST(Extract, ATargetThatIsALinkIsFollowed) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const fs::path real = folder.path() / "real";
    const fs::path link = folder.path() / "link";
    fs::create_directories(real);
    fs::create_directory_symlink(real, link);
    const ToolRun run = run_tool({"extract", "--to", link.string(), "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, summary({.written = 7}, link));
    EXPECT_EQ(files_under(real), expected_files(archive, archive.ids()));
}

// Seconds since 1970 of the file's modification time; a symlink is not followed.
std::int64_t modified_seconds(const fs::path& path) {
    struct stat metadata {};
    if (::lstat(path.c_str(), &metadata) != 0) return -1;
    return metadata.st_mtim.tv_sec;
}

enum class Before : std::uint8_t { Identical, OtherSize, SameSizeOtherBytes, Symlink, Folder };

struct ExistingCase {
    const char* name;
    Before before;
    bool force;
    // What the summary counts it as: written, unchanged or differs.
    const char* counted;
};

class ExistingFile : public ::testing::TestWithParam<ExistingCase> {};

// What stands at the name of the human-like table before `extract 0x09000001` runs; a symlink
// points at a file with the archive's very bytes, and is still never followed.
void prepare(Before before, const fs::path& name, const fs::path& beside, std::string bytes) {
    fs::create_directories(name.parent_path());
    switch (before) {
        case Before::Identical:
            write_file(name, bytes);
            break;
        case Before::OtherSize:
            write_file(name, "mine");
            break;
        case Before::SameSizeOtherBytes:
            bytes.back() = static_cast<char>(bytes.back() ^ 1);
            write_file(name, bytes);
            break;
        case Before::Symlink:
            write_file(beside, bytes);
            fs::create_symlink(beside, name);
            break;
        case Before::Folder:
            fs::create_directory(name);
            break;
    }
    // An hour after the epoch: a file left alone keeps it, one written gets the entry's time.
    if (before != Before::Symlink)
        fs::last_write_time(name, fs::file_time_type{} + std::chrono::hours(1));
}

TEST_P(ExistingFile, IsLeftWhenIdenticalKeptWhenItDiffersAndReplacedWhenForced) {
    const ExistingCase& c = GetParam();
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const fs::path name = folder.path() / relative_name(HUMAN_TABLE_ID);
    const fs::path beside = folder.path() / "beside";
    const std::string bytes = as_text(archive.content(HUMAN_TABLE_ID));
    prepare(c.before, name, beside, bytes);
    const Snapshot before = snapshot(name);
    const Snapshot beside_before = snapshot(beside);

    std::vector<std::string> arguments{"extract",    "--to", folder.path().string(),
                                       "0x09000001", "-a",   archive.path()};
    if (c.force) arguments.emplace_back("--force");
    const ToolRun run = run_tool(arguments);

    const std::string counted = c.counted;
    EXPECT_EQ(snapshot(beside), beside_before);
    if (counted == "differs") {
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, differs_line(folder.path(), HUMAN_TABLE_ID));
        EXPECT_EQ(run.out, summary({.differs = 1}, folder.path()));
        EXPECT_EQ(snapshot(name), before);
        return;
    }
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    if (counted == "unchanged") {
        EXPECT_EQ(run.out, summary({.unchanged = 1}, folder.path()));
        EXPECT_EQ(snapshot(name), before);
    } else {
        EXPECT_EQ(run.out, summary({.written = 1}, folder.path()));
        EXPECT_EQ(fs::symlink_status(name).type(), fs::file_type::regular);
        EXPECT_EQ(snapshot(name).content, bytes);
        EXPECT_EQ(modified_seconds(name), archive.entry(HUMAN_TABLE_ID).timestamp);
    }
    EXPECT_EQ(files_under(folder.path()).size(), c.before == Before::Symlink ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Extract, ExistingFile,
    ::testing::Values(
        ExistingCase{"identical", Before::Identical, false, "unchanged"},
        ExistingCase{"other_size", Before::OtherSize, false, "differs"},
        ExistingCase{"same_size_other_bytes", Before::SameSizeOtherBytes, false, "differs"},
        ExistingCase{"symlink_to_the_same_bytes", Before::Symlink, false, "differs"},
        ExistingCase{"a_folder", Before::Folder, false, "differs"},
        ExistingCase{"forced_over_other_bytes", Before::SameSizeOtherBytes, true, "written"},
        ExistingCase{"forced_over_a_symlink", Before::Symlink, true, "written"},
        ExistingCase{"forced_over_identical", Before::Identical, true, "written"}),
    case_name<ExistingCase>);

// The stored bytes of a compressed file are not its bytes: an extract after a raw one (or after
// the archive changed) reports every file it would have written otherwise.
TEST(Extract, RawThenDecompressedDiffers) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const std::string to = folder.path().string();
    ASSERT_EQ(
        run_tool({"extract", "--to", to, "--raw", "0x09000001", "-a", archive.path()}).exit_status,
        0);
    const ToolRun run = run_tool({"extract", "--to", to, "0x09000001", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, differs_line(folder.path(), HUMAN_TABLE_ID));
    EXPECT_EQ(run.out, summary({.differs = 1}, folder.path()));
    EXPECT_EQ(files_under(folder.path()), expected_files(archive, {HUMAN_TABLE_ID}, true));
}

// Read as unsigned seconds since 1970: 0 is the epoch, 0xFFFFFFFF falls in 2106.
TEST(Extract, EachFileIsModifiedAtItsEntrysTimestamp) {
    const ToolArchive archive = sound_archive();
    for (const std::string jobs : {"1", "3"}) {
        const TempDir folder;
        const ToolRun run = run_tool(
            {"extract", "--jobs", jobs, "--to", folder.path().string(), "-a", archive.path()});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        for (const std::uint32_t id : archive.ids()) {
            EXPECT_EQ(modified_seconds(folder.path() / relative_name(id)),
                      std::int64_t{archive.entry(id).timestamp})
                << fmt::format("0x{:08X}", id);
        }
    }
    EXPECT_EQ(archive.entry(TEXT_ID).timestamp, 0xFFFFFFFFu);
    EXPECT_EQ(archive.entry(EMPTY_ID).timestamp, 0u);
}

// Every id asked for is counted once, in words that fit the number.
TEST(Extract, TheSummaryCountsEveryIdAskedFor) {
    const ToolArchive archive = sound_archive();
    const struct {
        std::vector<std::string> ids;
        int status;
        std::string summary;
    } cases[] = {
        {{"0x09000001", "0x0100FFFF"},
         1,
         "1 written, 0 unchanged, 0 differ, 0 refused (shares bytes), 1 missing from the archive, "
         "0 failed, 0 not reached of 2 files in "},
        {{"0x0A000001"},
         0,
         "1 written, 0 unchanged, 0 differ, 0 refused (shares bytes), 0 missing from the archive, "
         "0 failed, 0 not reached of 1 file in "},
        {{"0x0100FFFF"},
         1,
         "0 written, 0 unchanged, 0 differ, 0 refused (shares bytes), 1 missing from the archive, "
         "0 failed, 0 not reached of 1 file in "},
    };
    for (const auto& c : cases) {
        const TempDir folder;
        std::vector<std::string> arguments{"extract", "--to", folder.path().string(), "-a",
                                           archive.path()};
        arguments.insert(arguments.end(), c.ids.begin(), c.ids.end());
        const ToolRun run = run_tool(arguments);
        EXPECT_EQ(run.exit_status, c.status) << c.summary;
        EXPECT_EQ(run.out, c.summary + folder.path().string() + "\n");
    }
}

TEST(Extract, VerboseNamesEachFileWritten) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    write_file(folder.path() / relative_name(TEXT_ID), as_text(archive.content(TEXT_ID)));
    const ToolRun run =
        run_tool({"extract", "-v", "--to", folder.path().string(), "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    std::string expected;
    for (const std::uint32_t id : archive.ids()) {
        if (id != TEXT_ID)
            expected += "written " + (folder.path() / relative_name(id)).string() + "\n";
    }
    EXPECT_EQ(run.out, expected + summary({.written = 6, .unchanged = 1}, folder.path()));
}

TEST(Extract, QuietSaysNothingUnlessAFileWasNeitherWrittenNorUnchanged) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const std::string to = folder.path().string();
    const ToolRun written = run_tool({"extract", "-q", "--to", to, "-a", archive.path()});
    EXPECT_EQ(written.exit_status, 0);
    EXPECT_EQ(written.out, "");
    const ToolRun unchanged = run_tool({"extract", "-q", "--to", to, "-a", archive.path()});
    EXPECT_EQ(unchanged.exit_status, 0);
    EXPECT_EQ(unchanged.out, "");

    write_file(folder.path() / relative_name(TEXT_ID), "mine");
    const ToolRun differs = run_tool({"extract", "-q", "--to", to, "-a", archive.path()});
    EXPECT_EQ(differs.exit_status, 1);
    EXPECT_EQ(differs.err, differs_line(folder.path(), TEXT_ID));
    EXPECT_EQ(differs.out, summary({.unchanged = 6, .differs = 1}, folder.path()));
}

// An alias's name that is already its lower id's file, or a copy of its bytes, is unchanged;
// other bytes there differ; an alias of a file that differs is not linked to it.
TEST(Extract, AnExistingAliasIsComparedLikeAnyFile) {
    const ToolArchive archive = sharing_archive();
    const TempDir folder;
    const std::string to = folder.path().string();
    const fs::path alias = folder.path() / relative_name(ALIAS_ID);
    const fs::path binary = folder.path() / relative_name(BINARY_ID);
    const auto extract = [&](std::vector<std::string> more = {}) {
        std::vector<std::string> arguments{"extract", "--to", to, "-a", archive.path()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        ToolRun run = run_tool(arguments);
        EXPECT_EQ(run.exit_status, 1);  // the overlapping file is refused every time
        return run;
    };
    const std::string refused_line =
        first_line(extract().err) + "\n";  // the first run writes everything it can

    EXPECT_EQ(extract().out, summary({.unchanged = 8, .refused = 1}, folder.path()));
    EXPECT_TRUE(fs::equivalent(alias, binary));

    fs::remove(alias);
    fs::copy_file(binary, alias);
    EXPECT_EQ(extract().out, summary({.unchanged = 8, .refused = 1}, folder.path()));
    EXPECT_FALSE(fs::equivalent(alias, binary));

    fs::remove(alias);
    write_file(alias, "mine");
    ToolRun run = extract();
    EXPECT_EQ(run.out, summary({.unchanged = 7, .differs = 1, .refused = 1}, folder.path()));
    EXPECT_EQ(run.err, differs_line(folder.path(), ALIAS_ID) + refused_line);

    fs::remove(alias);
    write_file(binary, "mine");
    run = extract();
    EXPECT_EQ(run.out,
              summary({.unchanged = 6, .differs = 1, .refused = 1, .failed = 1}, folder.path()));
    EXPECT_EQ(run.err, differs_line(folder.path(), BINARY_ID) +
                           fmt::format("marrowvale: {}: 0x01000003: not linked to the file of "
                                       "0x01000001, which differs from the archive\n",
                                       alias.string()) +
                           refused_line);
    EXPECT_FALSE(fs::exists(alias));

    run = extract({"--force"});
    EXPECT_EQ(run.out, summary({.written = 8, .refused = 1}, folder.path()));
    EXPECT_TRUE(fs::equivalent(alias, binary));
    EXPECT_EQ(snapshot(alias).content, as_text(archive.content(BINARY_ID)));
    // Forced again, the lower id's file is replaced and the alias linked to the new one, with
    // no temporary name left over.
    run = extract({"--force"});
    EXPECT_EQ(run.out, summary({.written = 8, .refused = 1}, folder.path()));
    EXPECT_TRUE(fs::equivalent(alias, binary));
    EXPECT_EQ(files_under(folder.path()).size(), 8u);
}

// The program run in a mount namespace of our own, once `mount` (shell commands on "$1", the
// folder to mount on) has made the file system a case needs. What it holds afterwards is copied
// to `copy`, since the mount goes with the namespace. The reason, where no such namespace or
// mount can be made here, to skip the case with.
std::expected<ToolRun, std::string> run_on_own_mount(const std::string& mount, const fs::path& on,
                                                     const fs::path& copy,
                                                     const std::vector<std::string>& arguments) {
    namespace child = marrowvale_testing;
    const std::vector<std::string> environment{"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    if (child::run_child("/usr/bin/unshare", {"-rm", "true"}, environment).exit_status != 0) {
        return std::unexpected("no mount namespace");
    }
    const std::string script = "{ " + mount +
                               "; } || exit 125; on=$1 copy=$2; shift 2; \"$@\"; status=$?; "
                               "cp -R \"$on/.\" \"$copy\"; exit $status";
    std::vector<std::string> command{"-rm", "/bin/sh",   "-c",          script,
                                     "sh",  on.string(), copy.string(), MARROWVALE_TOOL_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ToolRun run = child::run_child("/usr/bin/unshare", command, environment);
    if (run.exit_status == 125) return std::unexpected("cannot mount in the namespace: " + run.err);
    return run;
}

// A file system that fills up stops the pass: the file it filled on fails, the files after it
// are not reached, and what was written is whole. A small tmpfs, mounted in a namespace of our
// own, is the full disk; where no such namespace can be made the case is skipped.
TEST(Extract, AFullDiskCountsTheFilesNotReached) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const fs::path full = folder.path() / "full";
    const fs::path copy = folder.path() / "copy";
    fs::create_directories(full);
    fs::create_directories(copy);
    // Two pages: the first file (3,000 bytes) and the second fit, the third does not.
    const auto run = run_on_own_mount("mount -t tmpfs -o size=8k tmpfs \"$1\"", full, copy,
                                      {"extract", "--to", full.string(), "-a", archive.path()});
    if (!run) GTEST_SKIP() << run.error();

    EXPECT_EQ(run->exit_status, 1);
    const std::map<std::string, std::string> written = files_under(copy);
    EXPECT_EQ(written, expected_files(archive, {BINARY_ID, COMPRESSED_ID}));
    EXPECT_EQ(run->err, "marrowvale: " + (full / relative_name(SHORT_STREAM_ID)).string() +
                            ": No space left on device\n");
    EXPECT_EQ(run->out, summary({.written = 2, .failed = 1, .not_reached = 4}, full));
}

// A destination that cannot take a single file (a read-only file system, one without a free
// inode) is named once, with the reason, before the archive is read: every file is not reached.
// Each file system is a tmpfs mounted in a namespace of our own; without one the cases are
// skipped.
TEST(Extract, ATargetThatTakesNoFileIsNamedOnce) {
    const ToolArchive archive = sound_archive();
    constexpr const char* READ_ONLY = R"(mount -t tmpfs tmpfs "$1" && mount -o remount,ro "$1")";
    const struct {
        const char* name;
        const char* mount;
        const char* to;  // under the mount
        const char* error;
    } cases[] = {
        {"read-only", READ_ONLY, "", "cannot write in the folder: Read-only file system"},
        {"a folder to make on a read-only file system", READ_ONLY, "out",
         "cannot make the folder: Read-only file system"},
        {"no inode left", "mount -t tmpfs -o nr_inodes=1 tmpfs \"$1\"", "",
         "cannot write in the folder: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir folder;
        const fs::path on = folder.path() / "on";
        const fs::path copy = folder.path() / "copy";
        fs::create_directories(on);
        fs::create_directories(copy);
        const fs::path to = std::string(c.to).empty() ? on : on / c.to;
        const auto run =
            run_on_own_mount(c.mount, on, copy,
                             {"extract", "--jobs", "3", "--to", to.string(), "-a", archive.path()});
        if (!run) GTEST_SKIP() << run.error();
        EXPECT_EQ(run->exit_status, 1);
        EXPECT_EQ(run->err, fmt::format("marrowvale: {}: {}\n", to.string(), c.error));
        EXPECT_EQ(run->out, summary({.not_reached = 7}, to));
        EXPECT_TRUE(fs::is_empty(copy));
    }
}

// Type folders already there on a file system that has since become read-only: the first write
// ends the pass in one line naming its file, however many threads were writing when it failed.
TEST(Extract, AReadOnlyFileSystemUnderExistingTypeFoldersEndsThePassInOneLine) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const fs::path on = folder.path() / "on";
    const fs::path copy = folder.path() / "copy";
    fs::create_directories(on);
    fs::create_directories(copy);
    const auto run = run_on_own_mount(
        "mount -t tmpfs tmpfs \"$1\" && (cd \"$1\" && mkdir 01 03 09 0A 0D) && "
        "mount -o remount,ro \"$1\"",
        on, copy, {"extract", "--jobs", "4", "--to", on.string(), "-a", archive.path()});
    if (!run) GTEST_SKIP() << run.error();
    EXPECT_EQ(run->exit_status, 1);
    EXPECT_EQ(std::ranges::count(run->err, '\n'), 1) << run->err;
    EXPECT_TRUE(run->err.starts_with("marrowvale: " + on.string() + "/")) << run->err;
    EXPECT_TRUE(run->err.ends_with(".bin: Read-only file system\n")) << run->err;
    EXPECT_EQ(run->out, summary({.failed = 1, .not_reached = 6}, on));
    EXPECT_TRUE(files_under(copy).empty());
}

// A folder the user may not write in: the target takes no file, and the pass does not start; a
// type folder is named once for all the files it could not take, and a file already there with
// the archive's bytes is still unchanged. Root may write anywhere, so as root the program runs as
// nobody, and everything it must read is readable by all.
TEST(Extract, AFolderWithoutWritePermissionIsNamedOnce) {
    const ToolArchive archive = sound_archive();
    const struct {
        const char* name;
        const char* read_only;  // the folder under the target, or the target itself when empty
        bool binary_there;      // BINARY_ID's file is there before, with the archive's bytes
        Counts counts;
        const char* error;
    } cases[] = {
        {"the target",
         "",
         false,
         {.not_reached = 7},
         "cannot write in the folder: Permission denied"},
        {"a type folder",
         "01",
         false,
         {.written = 5, .failed = 2},
         "cannot write in the folder: Permission denied; its 2 files were not written"},
        {"a type folder holding a file already",
         "01",
         true,
         {.written = 5, .unchanged = 1, .failed = 1},
         "cannot write in the folder: Permission denied; its 1 file was not written"},
    };
    using fs::perms;
    const perms readable = perms::owner_all | perms::others_read | perms::others_exec;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir folder;
        const fs::path to = folder.path() / "out";
        const bool whole_target = std::string_view(c.read_only).empty();
        const fs::path read_only = whole_target ? to : to / c.read_only;
        fs::create_directories(read_only);
        if (c.binary_there) {
            write_file(to / relative_name(BINARY_ID), as_text(archive.content(BINARY_ID)));
        }
        const fs::path copy = folder.path() / "archive.dat";
        fs::copy_file(archive.path(), copy);
        fs::permissions(folder.path(), readable);
        fs::permissions(copy, perms::owner_read | perms::others_read);
        fs::permissions(to, perms::all);
        fs::permissions(read_only, perms::owner_read | perms::owner_exec | perms::others_read |
                                       perms::others_exec);
        const std::vector<std::string> arguments{"extract", "--to", to.string(), "-a",
                                                 copy.string()};
        ToolRun run;
        if (::geteuid() == 0) {
            if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to run as nobody";
            std::vector<std::string> as_nobody{"--reuid=65534", "--regid=65534", "--clear-groups",
                                               MARROWVALE_TOOL_PATH};
            as_nobody.insert(as_nobody.end(), arguments.begin(), arguments.end());
            run = marrowvale_testing::run_child("/usr/bin/setpriv", as_nobody, {});
        } else {
            run = run_tool(arguments);
        }
        fs::permissions(read_only, perms::owner_all);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, fmt::format("marrowvale: {}: {}\n", read_only.string(), c.error));
        EXPECT_EQ(run.out, summary(c.counts, to));
        std::vector<std::uint32_t> there;
        for (const std::uint32_t id : archive.ids()) {
            const bool refused_by_the_folder = whole_target || id >> 24 == 0x01;
            if (!refused_by_the_folder || (c.binary_there && id == BINARY_ID)) there.push_back(id);
        }
        EXPECT_EQ(files_under(to), expected_files(archive, there));
    }
}

}  // namespace
}  // namespace marrowvale_tool_test
