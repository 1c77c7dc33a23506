// ls: one line or one JSON object per file by ascending id, read back and compared with what the
// writer put in each entry; --long's size is a compressed file's declared length.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <marrowvale_test_support/lrs_compressor.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace marrowvale_tool_test {
namespace {

using nlohmann::json;

std::string compressed_size(const ToolArchive& archive, std::uint32_t id) {
    return std::to_string(archive.entry(id).size);
}

TEST(Ls, OneLinePerFileByAscendingId) {
    const ToolArchive archive = sound_archive();
    const ToolRun run = run_tool({"ls", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    const std::string packed = compressed_size(archive, COMPRESSED_ID);
    const std::string table = compressed_size(archive, HUMAN_TABLE_ID);
    const std::string creature = compressed_size(archive, CREATURE_TABLE_ID);
    EXPECT_EQ(run.out,
              "0x01000001        3000  -  1600000000      3\n"
              "0x01000002  " +
                  std::string(10 - packed.size(), ' ') + packed +
                  "  C  1600000001      1\n"
                  "0x03000001          10  C           7      2\n"
                  "0x09000001  " +
                  std::string(10 - table.size(), ' ') + table +
                  "  C  1600000002      9\n"
                  "0x09000002  " +
                  std::string(10 - creature.size(), ' ') + creature +
                  "  -  1600000003      4\n"
                  "0x0A000001          15  -  4294967295  4294967295\n"
                  "0x0D000003           0  -           0      0\n");
}

TEST(Ls, LongAddsTheDecompressedSize) {
    const ToolArchive archive = sound_archive();
    const ToolRun run = run_tool({"ls", "--long", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_TRUE(lines[0].ends_with("      3        3000")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("  " + std::to_string(archive.content(COMPRESSED_ID).size())));
    // Declared 1,000 bytes, though decompression yields 6.
    EXPECT_EQ(lines[2], "0x03000001          10  C           7      2        1000");
    EXPECT_TRUE(lines[6].ends_with("      0           0")) << lines[6];
}

TEST(Ls, TypeSelectsByTheHighByte) {
    const ToolArchive archive = sound_archive();
    const ToolRun tables = run_tool({"ls", "--type", "0x09", "-a", archive.path()});
    EXPECT_EQ(tables.exit_status, 0);
    const std::vector<std::string> lines = lines_of(tables.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("0x09000001  "));
    EXPECT_TRUE(lines[1].starts_with("0x09000002  "));
    EXPECT_EQ(run_tool({"ls", "--type", "0A", "-a", archive.path()}).out,
              run_tool({"ls", "--type", "0x0a", "-a", archive.path()}).out);

    for (const std::string type : {"0x04", "0xFF"}) {
        EXPECT_EQ(run_tool({"ls", "--type", type, "-a", archive.path()}).out, "");
        EXPECT_EQ(run_tool({"ls", "--json", "--type", type, "-a", archive.path()}).out, "[]\n");
    }
}

// Every object holds exactly the entry's fields (and the decompressed size with --long).
void expect_entries(const ToolArchive& archive, const json& listing, bool long_form) {
    ASSERT_TRUE(listing.is_array());
    const std::vector<std::uint32_t> ids = archive.ids();
    ASSERT_EQ(listing.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const json& object = listing[i];
        const marrowvale_dat::DatFileEntry& entry = archive.entry(ids[i]);
        SCOPED_TRACE(object.dump());
        std::set<std::string> keys;
        for (const auto& [key, value] : object.items()) {
            keys.insert(key);
            EXPECT_TRUE(value.is_number_unsigned()) << key;
        }
        std::set<std::string> expected_keys = {"id",   "bit_flags", "offset",
                                               "size", "timestamp", "version"};
        if (long_form) expected_keys.insert("uncompressed_size");
        EXPECT_EQ(keys, expected_keys);
        EXPECT_EQ(object["id"].get<std::uint64_t>(), ids[i]);
        EXPECT_EQ(object["bit_flags"].get<std::uint64_t>(), entry.bit_flags);
        EXPECT_EQ(object["offset"].get<std::uint64_t>(), entry.offset);
        EXPECT_EQ(object["size"].get<std::uint64_t>(), entry.size);
        EXPECT_EQ(object["timestamp"].get<std::uint64_t>(), entry.timestamp);
        EXPECT_EQ(object["version"].get<std::uint64_t>(), entry.version);
        if (long_form) {
            const std::uint64_t expected =
                ids[i] == SHORT_STREAM_ID ? 1000 : archive.content(ids[i]).size();
            EXPECT_EQ(object["uncompressed_size"].get<std::uint64_t>(), expected);
        }
    }
}

TEST(Ls, JsonHoldsEachEntrysFields) {
    const ToolArchive archive = sound_archive();
    for (const bool long_form : {false, true}) {
        std::vector<std::string> arguments = {"ls", "--json", "-a", archive.path()};
        if (long_form) arguments.push_back("--long");
        const ToolRun run = run_tool(arguments);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.err, "");
        expect_entries(archive, json::parse(run.out), long_form);
    }
}

TEST(Ls, AnEmptyArchiveListsNothing) {
    const ToolArchive archive = empty_archive();
    EXPECT_EQ(run_tool({"ls", "-a", archive.path()}).out, "");
    const ToolRun run = run_tool({"ls", "--json", "--long", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "[]\n");
}

TEST(Ls, ADeclaredLengthThatCannotBeReadIsReported) {
    const ToolArchive archive = damaged_archive();
    const std::string message =
        "marrowvale: " + archive.path() +
        ": the block chain of file 0x02000001 runs past the end of the archive at 0x7FFFFF00 (" +
        std::to_string(archive.length()) + " bytes)\n";

    // Without --long nothing is read.
    EXPECT_EQ(run_tool({"ls", "-a", archive.path()}).exit_status, 0);

    const ToolRun text = run_tool({"ls", "--long", "-a", archive.path()});
    EXPECT_EQ(text.exit_status, 1);
    EXPECT_EQ(text.err, message);
    const std::vector<std::string> lines = lines_of(text.out);
    ASSERT_EQ(lines.size(), archive.ids().size());
    EXPECT_EQ(lines[2], "0x02000001          12  C           0      0           ?");

    const ToolRun listing = run_tool({"ls", "--long", "--json", "-a", archive.path()});
    EXPECT_EQ(listing.exit_status, 1);
    EXPECT_EQ(listing.err, message);
    const json objects = json::parse(listing.out);
    EXPECT_TRUE(objects[2]["uncompressed_size"].is_null());
    EXPECT_EQ(objects[2]["id"], LOST_CHAIN_ID);
}

}  // namespace
}  // namespace marrowvale_tool_test
