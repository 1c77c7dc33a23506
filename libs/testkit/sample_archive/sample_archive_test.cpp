// SPDX-License-Identifier: MIT
#include <marrowvale_sample_archive/sample_archive.hpp>

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/format.hpp>
#include <marrowvale_test_support/temp_path.hpp>
#include <marrowvale_vocabulary/motion_command_names.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

namespace marrowvale_sample_archive {
namespace {

using common::motion_command_names::motion_command_class;
using common::motion_command_names::MotionCommandClass;
using marrowvale_dat::ByteCursor;
using marrowvale_dat::DatDatabase;
using marrowvale_dat::format::block_data_size;
using marrowvale_dat::format::NEXT_BLOCK_WORD_SIZE;
using marrowvale_test_support::TempDir;

// Tests build sample archives in memory or on disk, open them with DatDatabase and compare what
// comes back with the options, the generated files and the builder's own records of nodes and
// blocks. Small helpers decode single words and load raw files, so some checks look at the bytes
// without going through the reader. The last two tests need no reader: they check which options
// are refused and how the human-like motion table is shaped. ASSERT checks stand before the
// dereferences that depend on them, so a failed step ends its test.
std::uint32_t first_word(const std::vector<std::uint8_t>& bytes) {
    // Least significant byte first: 01 02 00 00 gives 0x0201. The bytes promote to int before the
    // shift, so the top one is cast first; a value of 0x80 or more would otherwise be shifted into
    // the sign bit. The caller must supply at least four bytes.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Stream-buffer iterators copy raw bytes without the whitespace skipping of formatted input, and
// binary mode keeps line endings as they are. A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> read_whole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Enough files for a directory three levels deep.
constexpr SampleOptions SMALL{.file_count = 2000, .seed = 7};

// Checks one archive from three sides: the summary returned by the writer, every file read back
// from disk, and one file decoded down to its records.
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
        // first_word reads four bytes without checking, so the size has to be settled before the
        // next line.
        ASSERT_GE(bytes->size(), 4u) << std::hex << id;
        EXPECT_EQ(first_word(*bytes), id);
    }

    const auto* human_entry = database->files().find(HUMAN_MOTION_TABLE_ID);
    ASSERT_NE(human_entry, nullptr);
    // The motion table has to be a compressed entry, so the decoding below also covers
    // decompression in get_file.
    EXPECT_TRUE(human_entry->is_compressed());
    auto bytes = database->get_file(HUMAN_MOTION_TABLE_ID);
    ASSERT_TRUE(bytes.has_value());
    ByteCursor cursor(std::move(*bytes));
    const auto table = MotionTable::read(cursor);
    ASSERT_TRUE(table.has_value());
    // Nothing may be left over: the table has to account for every byte of its file, with no
    // padding behind it.
    EXPECT_EQ(cursor.remaining(), 0u);
    // A separate call with seed 7 must give an equal table, which holds only if the archive hands
    // its seed on in a way that yields the same table.
    EXPECT_TRUE(*table == human_like_motion_table(SMALL.seed));

    // Written through a temporary file that is gone afterwards.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(WriteSampleArchive, ReplacesAnOldFileAndRefusesABadCountWithoutWriting) {
    TempDir dir;
    const auto path = dir.file("portal.dat");
    // The temporary stream is destroyed at the end of this statement, so the old file is flushed
    // and closed before the archive replaces it.
    std::ofstream(path) << "old";
    ASSERT_TRUE(write_sample_archive(path, {.file_count = 40, .seed = 2}).has_value());
    const auto database = DatDatabase::open(path);
    ASSERT_TRUE(database.has_value());
    EXPECT_EQ(database->files().size(), 40u);

    // Both values lie just outside the accepted range, one below the smallest count and one above
    // the largest.
    for (std::uint32_t count : {0u, MAX_FILE_COUNT + 1}) {
        const auto refused = write_sample_archive(dir.file("other.dat"), {.file_count = count});
        ASSERT_FALSE(refused.has_value());
        // The message has to quote the refused count in decimal, so a caller can see which value
        // was wrong.
        EXPECT_NE(refused.error().find(std::to_string(count)), std::string::npos)
            << refused.error();
    }
    // The one entry is portal.dat from the first half of the test. A refused write leaves neither
    // other.dat nor a temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Reproducibility is checked on whole archives, byte for byte, so block placement and the
// directory count as well as the file contents.
TEST(BuildSampleArchive, SameSeedGivesTheSameBytesAndAnotherSeedOthers) {
    const SampleOptions options{.file_count = 300, .seed = 11};
    const auto first = build_sample_archive(options);
    EXPECT_EQ(first.bytes, build_sample_archive(options).bytes);
    EXPECT_NE(first.bytes, build_sample_archive({.file_count = 300, .seed = 12}).bytes);

    TempDir dir;
    ASSERT_TRUE(write_sample_archive(dir.file("a.dat"), options).has_value());
    // Writing to disk and building in memory must agree exactly, which lets the other tests use
    // either route.
    EXPECT_EQ(read_whole(dir.file("a.dat")), first.bytes);
}

// The scattered layout holds the same files behind about three times as many nodes.
TEST(BuildSampleArchive, ScatteredLayoutHoldsTheSameFilesInMoreNodes) {
    const auto compact = build_sample_archive(SMALL);
    SampleOptions scattered_options = SMALL;
    scattered_options.layout = DirectoryLayout::Scattered;
    const auto scattered = build_sample_archive(scattered_options);
    // Multiplying before dividing keeps the half: 41 compact nodes would require 41 * 5 / 2 = 102
    // scattered ones, while 5 / 2 on its own would round down to 2.
    EXPECT_GE(scattered.nodes.size(), compact.nodes.size() * 5 / 2);

    TempDir dir;
    compact.write_to(dir.file("compact.dat"));
    scattered.write_to(dir.file("scattered.dat"));
    const auto from_compact = DatDatabase::open(dir.file("compact.dat"));
    const auto from_scattered = DatDatabase::open(dir.file("scattered.dat"));
    ASSERT_TRUE(from_compact.has_value());
    ASSERT_TRUE(from_scattered.has_value());
    // The loop below walks the compact archive's ids, so it would not notice extra entries in the
    // scattered one. This count does.
    ASSERT_EQ(from_scattered->files().size(), SMALL.file_count);
    for (const auto& entry : from_compact->files()) {
        const auto* other = from_scattered->files().find(entry.id);
        ASSERT_NE(other, nullptr) << std::hex << entry.id;
        EXPECT_EQ(other->size, entry.size) << std::hex << entry.id;
        const auto bytes = from_scattered->get_file(entry.id);
        const auto expected = from_compact->get_file(entry.id);
        // Both reads must succeed before either is dereferenced; two failed reads would otherwise
        // reach the comparison.
        ASSERT_TRUE(bytes.has_value() && expected.has_value()) << std::hex << entry.id;
        EXPECT_EQ(*bytes, *expected) << std::hex << entry.id;
    }
}

// Only the chain order varies between calls. Count, seed and storage stay fixed, so archives made
// from two calls can be compared file by file.
SampleOptions stored_files(ChainOrder chains) {
    return {.file_count = 300, .seed = 5, .stored = true, .chains = chains};
}

// The block after `block` in the archive.
std::uint32_t next_in_file(std::uint32_t block) { return block + SAMPLE_BLOCK_SIZE; }

TEST(BuildSampleArchive, ForwardChainsRunThroughTheFileInIdOrder) {
    const SampleOptions options = stored_files(ChainOrder::Forward);
    const auto archive = build_sample_archive(options);
    // The pointers refer to elements of archive.files, so the archive must stay alive and
    // unchanged while they are in use.
    std::vector<const marrowvale_test_support::WrittenFile*> by_id;
    for (const auto& file : archive.files) by_id.push_back(&file);
    // Sorts the pointers through a projection to the entry id, so the check does not depend on the
    // order in which the builder recorded the files.
    std::ranges::sort(by_id, {}, [](const auto* file) { return file->entry.id; });

    std::uint32_t last_node_block = 0;
    for (const auto& node : archive.nodes) {
        // A node may own several blocks, so the highest offset over all of them marks the end of
        // the directory. std::ranges::max needs a nonempty range, so each node must have a block.
        last_node_block = std::max(last_node_block, std::ranges::max(node.blocks));
    }
    // Nodes first, then each file's blocks one after another, each file right after the last.
    std::uint32_t expected = next_in_file(last_node_block);
    for (const auto* file : by_id) {
        for (const std::uint32_t block : file->blocks) {
            // Blocks are byte offsets. If the last node block is at 5 * SAMPLE_BLOCK_SIZE, a
            // two-block file takes offsets 6 and 7 times the block size and the next file starts
            // at 8 times.
            ASSERT_EQ(block, expected) << std::hex << file->entry.id;
            expected = next_in_file(block);
        }
    }
    // After the last file, the next expected offset must be the end of the archive, so no spare
    // blocks follow the files.
    EXPECT_EQ(expected, archive.bytes.size());
}

TEST(BuildSampleArchive, StoredFilesInEitherOrderReadBackAsTheSampleFiles) {
    std::map<std::uint32_t, std::vector<std::uint8_t>> expected;
    // The expected contents come from the Forward options alone and serve both orders, because the
    // chain order may change where blocks lie but not what the files hold.
    for (auto& file : sample_files(stored_files(ChainOrder::Forward))) {
        expected[file.id] = std::move(file.bytes);
    }
    for (const ChainOrder chains : {ChainOrder::Forward, ChainOrder::Shuffled}) {
        const auto archive = build_sample_archive(stored_files(chains));
        std::size_t steps_back = 0;
        for (const auto& file : archive.files) {
            // Starts at the second block because each is compared with the one before it; a file
            // of a single block adds nothing.
            for (std::size_t k = 1; k < file.blocks.size(); ++k) {
                if (file.blocks[k] < file.blocks[k - 1]) ++steps_back;
            }
        }
        // Compares two truth values: Forward must have no backward step at all, and Shuffled must
        // have at least one.
        EXPECT_EQ(steps_back > 0, chains == ChainOrder::Shuffled);

        TempDir dir;
        archive.write_to(dir.file("stored.dat"));
        const auto database = DatDatabase::open(dir.file("stored.dat"));
        ASSERT_TRUE(database.has_value());
        ASSERT_EQ(database->files().size(), expected.size());
        EXPECT_EQ(summarize(archive).compressed_count, 0u);
        for (const auto& [id, bytes] : expected) {
            const auto* entry = database->files().find(id);
            ASSERT_NE(entry, nullptr) << std::hex << id;
            EXPECT_FALSE(entry->is_compressed()) << std::hex << id;
            const auto read = database->get_file(id);
            ASSERT_TRUE(read.has_value()) << std::hex << id;
            EXPECT_EQ(*read, bytes) << std::hex << id;
        }
    }
}

// Copies four bytes starting at an absolute archive offset and decodes them. The range up to
// position + 4 must lie inside the vector.
std::uint32_t word_at(const std::vector<std::uint8_t>& bytes, std::uint64_t position) {
    return first_word({bytes.begin() + static_cast<std::ptrdiff_t>(position),
                       bytes.begin() + static_cast<std::ptrdiff_t>(position + 4)});
}

// Each of ten files has a first block of its own, and all of them lead to the same stored
// remainder.
TEST(BuildSampleArchive, SharedRestEntriesEachReadTheOneRestStoredOnce) {
    constexpr std::uint32_t REST = 64 << 10;
    constexpr std::uint32_t HEAD = block_data_size(SAMPLE_BLOCK_SIZE);
    // file_count is left alone here: with shared_rest_entries set, the archive holds exactly that
    // many files, as the summary check shows.
    const SampleOptions options{.shared_rest_entries = 10, .shared_rest_bytes = REST};
    const auto archive = build_sample_archive(options);
    // Allows for one copy of the 65536-byte rest plus 16 blocks. Ten of those go to the heads,
    // which leaves six for everything else.
    EXPECT_LT(archive.bytes.size(), REST + 16 * SAMPLE_BLOCK_SIZE);
    EXPECT_EQ(summarize(archive).file_count, 10u);

    TempDir dir;
    archive.write_to(dir.file("shared.dat"));
    const auto database = DatDatabase::open(dir.file("shared.dat"));
    ASSERT_TRUE(database.has_value());
    ASSERT_EQ(database->files().size(), 10u);
    std::set<std::uint32_t> rest_blocks;
    std::vector<std::uint8_t> rest;
    for (std::uint32_t id = FIRST_SHARING_ID; id < FIRST_SHARING_ID + 10; ++id) {
        const auto* entry = database->files().find(id);
        ASSERT_NE(entry, nullptr) << std::hex << id;
        EXPECT_EQ(entry->size, HEAD + REST);
        // The head's next-block word leads to a block whose own is 0.
        const std::uint32_t rest_block = word_at(archive.bytes, entry->offset);
        EXPECT_EQ(word_at(archive.bytes, rest_block), 0u);
        // The set drops duplicates, so it ends with one element exactly when all ten heads point
        // to the same offset.
        rest_blocks.insert(rest_block);

        const auto bytes = database->get_file(id);
        ASSERT_TRUE(bytes.has_value()) << std::hex << id;
        ASSERT_EQ(bytes->size(), HEAD + REST);
        EXPECT_EQ(first_word(*bytes), id);
        const std::vector<std::uint8_t> tail(bytes->begin() + HEAD, bytes->end());
        // The first file supplies the reference tail, so its own comparison is trivial; the other
        // nine are compared with it.
        if (rest.empty()) rest = tail;
        EXPECT_EQ(tail, rest) << std::hex << id;
    }
    EXPECT_EQ(rest_blocks.size(), 1u);
    // The stored data begins behind the block's next-block word. Comparing all of it from here
    // shows that the rest lies in one unbroken run, with no further words in between.
    const auto rest_at = archive.bytes.begin() + *rest_blocks.begin() + NEXT_BLOCK_WORD_SIZE;
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), rest_at));
}

TEST(BuildSampleArchive, AliasEntriesAreEqualButForTheirIdsOnOneSoundChain) {
    const auto archive = build_sample_archive({.alias_entries = 50});
    // One chain plus eight blocks for everything else, however many entries point to it.
    EXPECT_LT(archive.bytes.size(), (ALIAS_CHAIN_BLOCKS + 8) * SAMPLE_BLOCK_SIZE);

    TempDir dir;
    archive.write_to(dir.file("aliases.dat"));
    const auto database = DatDatabase::open(dir.file("aliases.dat"));
    ASSERT_TRUE(database.has_value());
    ASSERT_EQ(database->files().size(), 50u);
    const auto* first = database->files().find(FIRST_SHARING_ID);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size, ALIAS_CHAIN_BLOCKS * block_data_size(SAMPLE_BLOCK_SIZE));
    const auto content = database->get_file(FIRST_SHARING_ID);
    ASSERT_TRUE(content.has_value());
    // All aliases return the same bytes, so the content starts with the first alias's id whichever
    // entry was asked for. The files in the other archives start with their own id.
    EXPECT_EQ(first_word(*content), FIRST_SHARING_ID);
    for (std::uint32_t id = FIRST_SHARING_ID + 1; id < FIRST_SHARING_ID + 50; ++id) {
        const auto* entry = database->files().find(id);
        ASSERT_NE(entry, nullptr) << std::hex << id;
        // With the id in a copy made equal, the comparison covers the entries' remaining fields at
        // once.
        auto same = *entry;
        same.id = FIRST_SHARING_ID;
        EXPECT_EQ(same, *first) << std::hex << id;
        const auto bytes = database->get_file(id);
        ASSERT_TRUE(bytes.has_value()) << std::hex << id;
        EXPECT_EQ(*bytes, *content) << std::hex << id;
    }
}

TEST(CheckOptions, RefusesWhatMakesNoArchive) {
    struct Case {
        const char* what;
        SampleOptions options;
        bool valid;
    };
    // Fields a case does not name keep their defaults. The limits are probed from both sides for
    // the rest's length: the maximum is accepted and one byte more is refused.
    const Case cases[] = {
        {"no files", {.file_count = 0}, false},
        {"too many files", {.file_count = MAX_FILE_COUNT + 1}, false},
        {"both kinds of sharing", {.shared_rest_entries = 2, .alias_entries = 2}, false},
        {"too many heads", {.shared_rest_entries = MAX_SHARING_ENTRIES + 1}, false},
        {"too many aliases", {.alias_entries = MAX_SHARING_ENTRIES + 1}, false},
        {"an empty rest", {.shared_rest_entries = 2, .shared_rest_bytes = 0}, false},
        {"too long a rest",
         {.shared_rest_entries = 2, .shared_rest_bytes = MAX_SHARED_REST_BYTES + 1},
         false},
        {"heads, the file count unused", {.file_count = 0, .shared_rest_entries = 1}, true},
        {"aliases, the file count unused", {.file_count = 0, .alias_entries = 1}, true},
        {"a rest at its longest",
         {.shared_rest_entries = 1, .shared_rest_bytes = MAX_SHARED_REST_BYTES},
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_options(c.options).has_value(), c.valid) << c.what;
        if (!c.valid) {
            // The builder reports by exception what check_options reports by value. Valid cases
            // are not built, so the longest rest is never allocated here.
            EXPECT_THROW(build_sample_archive(c.options), std::invalid_argument) << c.what;
        }
    }
}

// A swing is an attack with a height. Attack commands of other classes, such as the kick the table
// builder adds, do not count.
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
    // A cycle key carries the stance in its upper 16 bits and the substate below, so the shift
    // leaves one value per stance. The builder lists 17 stances, which fits the range.
    for (const auto& [key, record] : table.cycles) stances.insert(key >> 16);
    EXPECT_GE(stances.size(), 15u);
    EXPECT_LE(stances.size(), 20u);
    const auto ready = std::count_if(table.style_defaults.begin(), table.style_defaults.end(),
                                     [](const auto& pair) { return pair.second == 0x4100'0003; });
    // The builder writes 17 defaults, 16 from its stance list and one for UNUSED_COMBAT. 15 of
    // them are READY_COMMAND, and 15 * 2 = 30 exceeds 17. std::ssize keeps both sides signed.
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
        // Groups without targets are part of the expected shape: the builder leaves three on
        // purpose.
        if (targets.empty()) ++empty_groups;
        for (const auto& [inner, record] : targets) {
            // A target key may be a bare low half or a whole command id. Masking to 16 bits and
            // adding the class byte makes both forms equal: 0x1234 and 0x1000'1234 both become
            // 0x1000'1234.
            const MotionCommandClass swing = motion_command_class(0x1000'0000 | (inner & 0xFFFF));
            if (is_swing(swing)) {
                // Groups by stance and attack height, so transitions from different states of one
                // stance add up. A group seen for the first time starts at zero.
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
    std::size_t longest_swing_group = 0;
    for (const auto& [group, count] : swing_groups) {
        longest_swing_group = std::max(longest_swing_group, count);
    }
    // SwordCombat reaches this length because Ready, walking and running each link to every swing
    // there.
    EXPECT_GT(longest_swing_group, 50u) << "a group the report must cut short";
}

}  // namespace
}  // namespace marrowvale_sample_archive
