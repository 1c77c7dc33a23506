// SPDX-License-Identifier: MIT
// info: the path, size and header of the archive, counts of its files by kind and type, and the
// shape of its directory, all told from what the writer recorded of it.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <marrowvale_dat/format.hpp>
#include <marrowvale_sample_archive/sample_archive.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace marrowvale_tool_test {
namespace {

std::string field(std::string_view label, std::string_view value) {
    return fmt::format("{:<18}{}\n", std::string(label) + ":", value);
}

std::string number(std::uint32_t value) { return fmt::format("{} (0x{:08X})", value, value); }

TEST(Info, TellsTheHeaderTheFilesAndTheDirectory) {
    const ToolArchive archive = sound_archive();
    const marrowvale_dat::DatHeader& header = archive.written.header;
    const ToolRun run = run_tool({"info", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    const auto summary = marrowvale_sample_archive::summarize(archive.written);
    ASSERT_GT(summary.directory_depth, 1u);
    EXPECT_EQ(
        run.out,
        field("archive", archive.path()) +
            field("size", fmt::format("{} bytes", archive.length())) + "header:\n" +
            field("  magic", number(header.magic)) + field("  block_size", number(1024)) +
            field("  file_size", number(static_cast<std::uint32_t>(archive.length()))) +
            field("  dataset", number(0x11)) + field("  subset", number(0x22)) +
            field("  free_head", number(0x33)) + field("  free_tail", number(0x44)) +
            field("  free_count", number(0x55)) +
            field("  root_offset", number(archive.written.nodes[archive.written.root].offset())) +
            field("  new_lru", number(0x66)) + field("  old_lru", number(0x77)) +
            field("  use_lru", number(0x88)) + field("  master_map_id", number(0x99)) +
            field("  engine_version", number(0xAA)) + field("  game_version", number(0xBB)) +
            field("  version_string",
                  "6D 61 72 72 6F 77 76 61 6C 65 2D 74 65 73 74 21 "
                  "\"marrowvale-test!\"") +
            field("  version_minor", number(0xCC)) + field("files", "7 (distinct ids)") +
            field("shadowed entries", "0") +
            // COMPRESSED_ID, SHORT_STREAM_ID and HUMAN_TABLE_ID
            field("compressed files", "3") + "files by type:\n" + field("  0x01", "2") +
            field("  0x03", "1") + field("  0x09", "2") + field("  0x0A", "1") +
            field("  0x0D", "1") +
            field("directory", fmt::format("{} nodes, depth {}", archive.written.nodes.size(),
                                           summary.directory_depth)));
}

TEST(Info, AnEmptyDirectoryHasNoNodes) {
    ToolArchive archive = sound_archive();
    archive.written.patch_u32(marrowvale_dat::format::HEADER_ROOT_OFFSET_POSITION, 0);
    archive.written.write_to(archive.file->path());
    const ToolRun run = run_tool({"info", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[lines.size() - 5], "files:            0 (distinct ids)");
    EXPECT_EQ(lines[lines.size() - 4], "shadowed entries: 0");
    EXPECT_EQ(lines[lines.size() - 3], "compressed files: 0");
    EXPECT_EQ(lines[lines.size() - 2], "files by type:");
    EXPECT_EQ(lines.back(), "directory:        0 nodes, depth 0");
}

// Two entries rewritten to carry an id listed elsewhere: that id is listed three times, so two of
// its entries are shadowed and two ids fewer are distinct.
TEST(Info, CountsTheEntriesALaterEntryShadowed) {
    ToolArchive archive = sound_archive();
    int rewritten = 0;
    for (std::size_t node = 0; node < archive.written.nodes.size() && rewritten < 2; ++node) {
        const std::vector<marrowvale_dat::DatFileEntry> entries =
            archive.written.nodes[node].entries;
        for (std::uint32_t at = 0; at < entries.size() && rewritten < 2; ++at) {
            if (entries[at].id == TEXT_ID) continue;
            marrowvale_dat::DatFileEntry entry = entries[at];
            entry.id = TEXT_ID;
            archive.written.set_node_entry(node, at, entry);
            ++rewritten;
        }
    }
    ASSERT_EQ(rewritten, 2);
    archive.written.write_to(archive.file->path());
    const ToolRun run = run_tool({"info", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("files:            5 (distinct ids)\n"
                           "shadowed entries: 2\n"),
              std::string::npos)
        << run.out;
}

// The lines before the first that comes from the walk: the archive, its size and its header.
std::string before_the_walk(const std::string& out) {
    const std::size_t files = out.find("\nfiles:");
    return files == std::string::npos ? out : out.substr(0, files + 1);
}

// An archive whose directory cannot be walked still shows its header, byte for byte as info shows
// it of the sound archive, and then fails with the error.
TEST(Info, ShowsTheHeaderWhenTheWalkFails) {
    ToolArchive archive = sound_archive();
    const ToolRun sound = run_tool({"info", "-a", archive.path()});
    ASSERT_EQ(sound.exit_status, 0);
    archive.written.set_node_count(archive.written.root, 62);
    archive.written.write_to(archive.file->path());

    const ToolRun run = run_tool({"info", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, before_the_walk(sound.out));
    EXPECT_TRUE(run.out.ends_with(field("  version_minor", number(0xCC)))) << run.out;
    EXPECT_EQ(run.err, "marrowvale: " + archive.path() +
                           ": damaged directory: the directory node at 0x00006800 lists more "
                           "entries than the 61 a node holds\n");

    // Other subcommands show nothing of the header.
    const ToolRun ls = run_tool({"ls", "-a", archive.path()});
    EXPECT_EQ(ls.exit_status, 1);
    EXPECT_EQ(ls.out, "");
    EXPECT_EQ(ls.err, run.err);
}

std::uint32_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// A file that is no archive of this kind fails to open, and says it likely is none: text reads as
// a header whose root_offset lies far past the end of the file. Of such a header, nothing is shown.
TEST(Info, ATextFileIsLikelyNoArchive) {
    std::vector<std::uint8_t> text;
    const std::string line = "Nothing here is an archive; it is only words, line after line.\n";
    while (text.size() < 1221) text.insert(text.end(), line.begin(), line.end());
    text.resize(1221);
    const std::uint32_t root_offset =
        word_at(text, marrowvale_dat::format::HEADER_ROOT_OFFSET_POSITION);
    ASSERT_GE(root_offset, text.size());
    const ToolArchive archive = archive_of_bytes(text);

    const ToolRun run = run_tool({"info", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("marrowvale: " + archive.path() + ": ")) << run.err;
    EXPECT_TRUE(run.err.ends_with(
        fmt::format("; not an archive of this kind, or its header is damaged (root_offset "
                    "0x{:08X} beyond the file's 1221 bytes)\n",
                    root_offset)))
        << run.err;
    EXPECT_EQ(lines_of(run.err).size(), 1u);
}

TEST(Info, ABlockSizeLargerThanTheFileIsNotedAsWell) {
    ToolArchive archive = sound_archive();
    // The root node's first block is read alike with either block size: its count fails it.
    archive.written.set_node_count(archive.written.root, 62);
    const auto block_size = static_cast<std::uint32_t>(archive.length() + 1);
    archive.written.patch_u32(marrowvale_dat::format::HEADER_BLOCK_SIZE_POSITION, block_size);
    archive.written.write_to(archive.file->path());
    const ToolRun run = run_tool({"info", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.ends_with(
        fmt::format("; not an archive of this kind, or its header is damaged (block_size "
                    "0x{:08X} larger than the file's {} bytes)\n",
                    block_size, archive.length())))
        << run.err;
}

// Bytes of no pattern, as a device of random bytes gives them.
std::vector<std::uint8_t> random_bytes() {
    std::vector<std::uint8_t> bytes(std::size_t{64} * 1024);
    std::uint32_t state = 0x2545F491;
    for (std::uint8_t& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

// A zip file of one stored file: its local header, the file's bytes, its central directory entry
// and the end of the central directory.
std::vector<std::uint8_t> zip_of_one_file() {
    std::vector<std::uint8_t> zip;
    const auto bytes = [&](std::string_view text) {
        zip.insert(zip.end(), text.begin(), text.end());
    };
    const auto u16 = [&](std::uint16_t value) {
        zip.push_back(static_cast<std::uint8_t>(value));
        zip.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    const auto u32 = [&](std::uint32_t value) {
        u16(static_cast<std::uint16_t>(value));
        u16(static_cast<std::uint16_t>(value >> 16));
    };
    const std::string name = "notes.txt";
    std::string content;
    while (content.size() < 2000) content += "Minutes of the meeting, item after item. ";
    const auto size = static_cast<std::uint32_t>(content.size());
    bytes("PK\x03\x04");
    u16(20), u16(0), u16(0), u16(0), u16(0), u32(0x1234ABCD), u32(size), u32(size);
    u16(static_cast<std::uint16_t>(name.size())), u16(0), bytes(name), bytes(content);
    const auto directory = static_cast<std::uint32_t>(zip.size());
    bytes("PK\x01\x02");
    u16(20), u16(20), u16(0), u16(0), u16(0), u16(0), u32(0x1234ABCD), u32(size), u32(size);
    u16(static_cast<std::uint16_t>(name.size())), u16(0), u16(0), u16(0), u16(0), u32(0), u32(0);
    bytes(name);
    const auto directory_size = static_cast<std::uint32_t>(zip.size()) - directory;
    bytes("PK\x05\x06");
    u16(0), u16(0), u16(1), u16(1), u32(directory_size), u32(directory), u16(0);
    return zip;
}

// The sound archive cut one byte into the directory node that lies last in the file: its header is
// whole, its root within what is left.
std::vector<std::uint8_t> cut_inside_its_directory() {
    const ToolArchive archive = sound_archive();
    std::uint32_t last = 0;
    for (const auto& node : archive.written.nodes) last = std::max(last, node.offset());
    std::vector<std::uint8_t> bytes = archive.written.bytes;
    bytes.resize(last + 1);
    return bytes;
}

// The sound archive cut before its root node.
std::vector<std::uint8_t> cut_before_its_root() {
    const ToolArchive archive = sound_archive();
    std::vector<std::uint8_t> bytes = archive.written.bytes;
    bytes.resize(archive.written.nodes[archive.written.root].offset());
    return bytes;
}

struct FailedOpenCase {
    std::string name;
    std::function<std::vector<std::uint8_t>()> bytes;
    bool header_shown;  // else the header cannot describe the file, which is likely no archive
};

const FailedOpenCase FAILED_OPEN_CASES[] = {
    {"random_bytes", random_bytes, false},
    {"zip_file", zip_of_one_file, false},
    {"archive_cut_before_its_root", cut_before_its_root, false},
    {"archive_cut_inside_its_directory", cut_inside_its_directory, true},
};

class FailedOpen : public ::testing::TestWithParam<FailedOpenCase> {};

// info shows the header of what may be an archive, damaged; of what cannot be one, only the error
// on standard error, which says why it likely is none.
TEST_P(FailedOpen, InfoShowsTheHeaderOnlyWhenItCanDescribeTheFile) {
    const ToolArchive archive = archive_of_bytes(GetParam().bytes());
    const ToolRun run = run_tool({"info", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 1);
    ASSERT_EQ(lines_of(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(run.err.starts_with("marrowvale: " + archive.path() + ": ")) << run.err;
    const bool likely_none =
        run.err.contains("; not an archive of this kind, or its header is damaged (");
    EXPECT_EQ(likely_none, !GetParam().header_shown) << run.err;
    if (!GetParam().header_shown) {
        EXPECT_EQ(run.out, "");
        return;
    }
    EXPECT_TRUE(run.out.starts_with(field("archive", archive.path()) +
                                    field("size", fmt::format("{} bytes", archive.length())) +
                                    "header:\n"))
        << run.out;
    EXPECT_TRUE(run.out.ends_with(field("  version_minor", number(0xCC)))) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedOpen, ::testing::ValuesIn(FAILED_OPEN_CASES),
                         case_name<FailedOpenCase>);

TEST(Info, JsonTellsTheSameAsOneObject) {
    const ToolArchive archive = sound_archive();
    const marrowvale_dat::DatHeader& header = archive.written.header;
    const ToolRun run = run_tool({"info", "--json", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    const auto summary = marrowvale_sample_archive::summarize(archive.written);
    const nlohmann::ordered_json expected = {
        {"archive", archive.path()},
        {"size", archive.length()},
        {"header",
         {
             {"magic", header.magic},
             {"block_size", 1024},
             {"file_size", archive.length()},
             {"dataset", 0x11},
             {"subset", 0x22},
             {"free_head", 0x33},
             {"free_tail", 0x44},
             {"free_count", 0x55},
             {"root_offset", archive.written.nodes[archive.written.root].offset()},
             {"new_lru", 0x66},
             {"old_lru", 0x77},
             {"use_lru", 0x88},
             {"master_map_id", 0x99},
             {"engine_version", 0xAA},
             {"game_version", 0xBB},
             {"version_string", "6D 61 72 72 6F 77 76 61 6C 65 2D 74 65 73 74 21"},
             {"version_string_text", "marrowvale-test!"},
             {"version_minor", 0xCC},
         }},
        {"files", 7},
        {"shadowed_entries", 0},
        {"compressed_files", 3},
        {"files_by_type", {{"0x01", 2}, {"0x03", 1}, {"0x09", 2}, {"0x0A", 1}, {"0x0D", 1}}},
        {"directory",
         {{"nodes", archive.written.nodes.size()}, {"depth", summary.directory_depth}}},
    };
    EXPECT_EQ(nlohmann::ordered_json::parse(run.out), expected);
}

// Nothing in the directory: an empty object of types, not null.
TEST(Info, JsonOfAnEmptyArchive) {
    const ToolArchive archive = empty_archive();
    const ToolRun run = run_tool({"info", "--json", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    const nlohmann::json info = nlohmann::json::parse(run.out);
    EXPECT_EQ(info["files"], 0);
    EXPECT_EQ(info["files_by_type"], nlohmann::json::object());
    EXPECT_EQ(info["compressed_files"], 0);
}

// A path that is not UTF-8 stays one JSON document, its stray bytes replaced.
TEST(Info, JsonOfAPathThatIsNotUtf8) {
    const ToolArchive archive = sound_archive();
    const std::filesystem::path odd = archive.file->path().string() + "-\xFF\n";
    std::filesystem::copy_file(archive.file->path(), odd);
    const ToolRun run = run_tool({"info", "--json", "-a", odd.string()});
    std::filesystem::remove(odd);
    EXPECT_EQ(run.exit_status, 0);
    const nlohmann::json info = nlohmann::json::parse(run.out);
    EXPECT_EQ(info["archive"], archive.path() + "-\xEF\xBF\xBD\n");
}

}  // namespace
}  // namespace marrowvale_tool_test
