/*
 * Checks the sample archive writer by reading its output back through DatDatabase and comparing
 * the result with what was asked for or built in memory. Some tests go through
 * write_sample_archive to cover the file on disk, the summary and the refusals, while others call
 * build_sample_archive directly to compare bytes and node counts. The last test needs no archive:
 * it checks the generated motion table against ranges of sizes. Tests that write files each use
 * their own TempDir, so they share no state beyond the constant options.
 */
#include <marrowvale_sample_archive/sample_archive.hpp>

#include <common/motion_command_names.hpp>
#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_test_support/temp_path.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace marrowvale_sample_archive {
namespace {

using common::motion_command_names::motion_command_class;
using common::motion_command_names::MotionCommandClass;
using marrowvale_dat::ByteCursor;
using marrowvale_dat::DatDatabase;
using marrowvale_test_support::TempDir;

// Puts the first four bytes together with the lowest first: 78 56 34 12 gives 0x12345678. Nothing
// checks the length, so the caller must make sure of four bytes beforehand.
std::uint32_t first_word(const std::vector<std::uint8_t>& bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Binary mode keeps line ending translation from changing the bytes. A file that cannot be opened
// gives an empty vector, not an error.
std::vector<std::uint8_t> read_whole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Enough files for a directory three levels deep.
constexpr SampleOptions SMALL{.file_count = 2000, .seed = 7};

TEST(WriteSampleArchive, WritesAnArchiveThatReadsBackWhole) {
    TempDir dir;
    const auto path = dir.file("portal.dat");
    const auto summary = write_sample_archive(path, SMALL);
    ASSERT_TRUE(summary.has_value()) << summary.error();
    EXPECT_EQ(summary->file_count, SMALL.file_count);
    EXPECT_GE(summary->directory_depth, 3u);
    EXPECT_EQ(summary->archive_bytes, std::filesystem::file_size(path));

    auto database = DatDatabase::open(path);
    ASSERT_TRUE(database.has_value());
    EXPECT_EQ(database->files().size(), SMALL.file_count);
    EXPECT_EQ(database->header().block_size, SAMPLE_BLOCK_SIZE);
    // Every chain, scattered or compressed, gives back a file that starts with its own id.
    for (const auto& entry : database->files()) {
        const std::uint32_t id = entry.id;
        const auto bytes = database->get_file(id);
        ASSERT_TRUE(bytes.has_value()) << std::hex << id;
        ASSERT_GE(bytes->size(), 4u) << std::hex << id;
        EXPECT_EQ(first_word(*bytes), id);
    }

    // The motion table has to be a compressed entry, so that the comparison below also covers
    // unpacking.
    const auto* human_entry = database->files().find(HUMAN_MOTION_TABLE_ID);
    ASSERT_NE(human_entry, nullptr);
    EXPECT_TRUE(human_entry->is_compressed());
    auto bytes = database->get_file(HUMAN_MOTION_TABLE_ID);
    ASSERT_TRUE(bytes.has_value());
    ByteCursor cursor(std::move(*bytes));
    const auto table = MotionTable::read(cursor);
    ASSERT_TRUE(table.has_value());
    // Equal tables alone would not show bytes left over after the last field; an empty cursor
    // does.
    EXPECT_EQ(cursor.remaining(), 0u);
    // The archive's seed also drives its motion table, so building the table again from that seed
    // must give an equal one.
    EXPECT_TRUE(*table == human_like_motion_table(SMALL.seed));

    // Written through a temporary file that is gone afterwards.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(WriteSampleArchive, ReplacesAnOldFileAndRefusesABadCountWithoutWriting) {
    TempDir dir;
    const auto path = dir.file("portal.dat");
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before the archive replaces it.
    std::ofstream(path) << "old";
    ASSERT_TRUE(write_sample_archive(path, {.file_count = 40, .seed = 2}).has_value());
    const auto database = DatDatabase::open(path);
    ASSERT_TRUE(database.has_value());
    EXPECT_EQ(database->files().size(), 40u);

    // The two counts lie just outside the allowed range, one below the minimum and one above the
    // maximum.
    for (std::uint32_t count : {0u, MAX_FILE_COUNT + 1}) {
        const auto refused = write_sample_archive(dir.file("other.dat"), {.file_count = count});
        ASSERT_FALSE(refused.has_value());
        EXPECT_NE(refused.error().find(std::to_string(count)), std::string::npos)
            << refused.error();
    }
    // Only portal.dat may be left: the refused calls must create neither other.dat nor a temporary
    // file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(BuildSampleArchive, SameSeedGivesTheSameBytesAndAnotherSeedOthers) {
    const SampleOptions options{.file_count = 300, .seed = 11};
    const auto first = build_sample_archive(options);
    EXPECT_EQ(first.bytes, build_sample_archive(options).bytes);
    EXPECT_NE(first.bytes, build_sample_archive({.file_count = 300, .seed = 12}).bytes);

    TempDir dir;
    // Writing to disk must add or change nothing compared with the archive built in memory.
    ASSERT_TRUE(write_sample_archive(dir.file("a.dat"), options).has_value());
    EXPECT_EQ(read_whole(dir.file("a.dat")), first.bytes);
}

// The scattered layout holds the same files behind about three times as many nodes.
TEST(BuildSampleArchive, ScatteredLayoutHoldsTheSameFilesInMoreNodes) {
    const auto compact = build_sample_archive(SMALL);
    SampleOptions scattered_options = SMALL;
    scattered_options.layout = DirectoryLayout::Scattered;
    const auto scattered = build_sample_archive(scattered_options);
    // The bound is two and a half times, leaving room below the nominal three. Multiplying first
    // matters, as 5 / 2 alone would be 2: 41 compact nodes require 102.
    EXPECT_GE(scattered.nodes.size(), compact.nodes.size() * 5 / 2);

    TempDir dir;
    compact.write_to(dir.file("compact.dat"));
    scattered.write_to(dir.file("scattered.dat"));
    const auto from_compact = DatDatabase::open(dir.file("compact.dat"));
    const auto from_scattered = DatDatabase::open(dir.file("scattered.dat"));
    ASSERT_TRUE(from_compact.has_value());
    ASSERT_TRUE(from_scattered.has_value());
    // The loop below only looks up ids from the compact archive, so this count is what would catch
    // extra files in the scattered one.
    ASSERT_EQ(from_scattered->files().size(), SMALL.file_count);
    for (const auto& entry : from_compact->files()) {
        const auto* other = from_scattered->files().find(entry.id);
        ASSERT_NE(other, nullptr) << std::hex << entry.id;
        EXPECT_EQ(other->size, entry.size) << std::hex << entry.id;
        const auto bytes = from_scattered->get_file(entry.id);
        const auto expected = from_compact->get_file(entry.id);
        ASSERT_TRUE(bytes.has_value() && expected.has_value()) << std::hex << entry.id;
        EXPECT_EQ(*bytes, *expected) << std::hex << entry.id;
    }
}

bool is_swing(MotionCommandClass command_class) {
    return command_class == MotionCommandClass::AttackHigh ||
           command_class == MotionCommandClass::AttackMedium ||
           command_class == MotionCommandClass::AttackLow;
}

TEST(HumanLikeMotionTable, HasTheShapeOfAHumanCharactersTable) {
    const MotionTable table = human_like_motion_table();
    EXPECT_EQ(table.id, HUMAN_MOTION_TABLE_ID);
    EXPECT_EQ(table.default_style, 0x8000'003Du);

    std::set<std::uint32_t> stances;
    // The stance is what remains of a cycle key above its low 16 bits, so 0x003D0003 counts as
    // 0x3D. The set keeps each stance once, however many cycles it has.
    for (const auto& [key, record] : table.cycles) stances.insert(key >> 16);
    EXPECT_GE(stances.size(), 15u);
    EXPECT_LE(stances.size(), 20u);
    const auto ready = std::count_if(table.style_defaults.begin(), table.style_defaults.end(),
                                     [](const auto& pair) { return pair.second == 0x4100'0003; });
    // Doubling the count asks for a strict majority without division: of 17 stances 9 are enough,
    // while 8 of 16 are not. ssize is signed like the result of count_if.
    EXPECT_GT(ready * 2, std::ssize(table.style_defaults)) << "most stances default to Ready";

    EXPECT_GE(table.cycles.size(), 100u);
    EXPECT_LT(table.cycles.size(), 1000u);
    EXPECT_GE(table.modifiers.size(), 100u);
    EXPECT_LT(table.modifiers.size(), 1000u);

    std::size_t links = 0;
    std::size_t empty_groups = 0;
    std::size_t gesture_links = 0;
    std::map<std::pair<std::uint32_t, MotionCommandClass>, std::size_t> swing_groups;
    for (const auto& [outer, targets] : table.links) {
        links += targets.size();
        if (targets.empty()) ++empty_groups;
        for (const auto& [inner, record] : targets) {
            // Only the low 16 bits of the inner key are kept, and the upper bits are put back to
            // look up the class. A key ending in 0x0058 is tried as 0x10000058 and, if that is no
            // swing, as 0x40000058, so a link is counted in one of the two tallies at most.
            const MotionCommandClass swing = motion_command_class(0x1000'0000 | (inner & 0xFFFF));
            if (is_swing(swing)) {
                // Outer keys that differ only in their low 16 bits share a group, so 0x003D0003
                // and 0x003D0007 add to the same count for a given swing class.
                ++swing_groups[{outer >> 16, swing}];
            } else if (motion_command_class(0x4000'0000 | (inner & 0xFFFF)) ==
                       MotionCommandClass::MagicGesture) {
                ++gesture_links;
            }
        }
    }
    EXPECT_GE(links, 1000u);
    EXPECT_LT(links, 10000u);
    EXPECT_GE(empty_groups, 1u);
    EXPECT_GT(gesture_links, 0u);
    // Stays 0 when no swing link was found, so the check below fails in that case too.
    std::size_t longest_swing_group = 0;
    for (const auto& [group, count] : swing_groups) {
        longest_swing_group = std::max(longest_swing_group, count);
    }
    EXPECT_GT(longest_swing_group, 50u) << "a group the report must cut short";
}

}  // namespace
}  // namespace marrowvale_sample_archive
