// SPDX-License-Identifier: MIT
#include <marrowvale_test_support/archive_writer.hpp>
#include <marrowvale_test_support/seeded_random.hpp>
#include <marrowvale_test_support/temp_path.hpp>

#include <marrowvale_dat/utils.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace marrowvale_test_support {

using namespace marrowvale_dat::format;
namespace {

using Bytes = std::vector<std::uint8_t>;

// A minimal reader written from the format alone, sharing no code with the writer: it checks
// that what the writer lays out is what a reader walks. Throws std::runtime_error on anything
// outside the bytes, so a writer fault shows as a test failure, not a crash.
class ReferenceReader {
public:
    explicit ReferenceReader(const Bytes& bytes) : bytes_(bytes) {}

    // The position is 64 bits wide so that adding 4 to an offset near 0xFFFFFFFF cannot wrap past
    // the check. memcpy allows unaligned positions and takes the bytes in the host's order.
    std::uint32_t u32(std::uint64_t position) const {
        if (position + 4 > bytes_.size()) throw std::runtime_error("u32 past the end");
        std::uint32_t value;
        std::memcpy(&value, bytes_.data() + position, 4);
        return value;
    }

    std::uint32_t block_size() const { return u32(HEADER_BLOCK_SIZE_POSITION); }
    std::uint32_t root_offset() const { return u32(HEADER_ROOT_OFFSET_POSITION); }

    // Follows the next-block words from `offset` until `size` bytes are collected. With 64-byte
    // blocks, each block gives 60 bytes, so a size of 100 takes 60 from the first block and 40
    // from the second. A size of 0 returns empty without reading at the offset.
    Bytes gather(std::uint32_t offset, std::uint32_t size) const {
        Bytes out;
        std::uint32_t block = offset;
        const std::uint32_t data_per_block = block_data_size(block_size());
        for (std::size_t steps = 0; out.size() < size; ++steps) {
            // With 4-byte blocks a step with a non-zero next word takes no data, so `out` might
            // never fill; the step count ends such a walk.
            if (steps > bytes_.size()) throw std::runtime_error("chain loops");
            const std::uint32_t next = u32(block);
            const std::uint64_t missing = size - out.size();
            // A next word of 0 marks the last block, which holds everything still missing even
            // when that is more than a block's worth. Block sizes of 0 to 4 are readable because
            // of this: their chains are a single block with a zero word.
            const std::uint64_t take =
                next == 0 ? missing : std::min<std::uint64_t>(missing, data_per_block);
            if (std::uint64_t{block} + NEXT_BLOCK_WORD_SIZE + take > bytes_.size()) {
                throw std::runtime_error("data past the end");
            }
            const auto data = bytes_.begin() + static_cast<std::ptrdiff_t>(std::uint64_t{block} +
                                                                           NEXT_BLOCK_WORD_SIZE);
            out.insert(out.end(), data, data + static_cast<std::ptrdiff_t>(take));
            // When next is 0 the step took all that was missing, so the loop ends before block 0
            // is read.
            block = next;
        }
        return out;
    }

    // The directory as a reader indexes it: later entries replace earlier ones.
    std::map<std::uint32_t, DatFileEntry> index() const {
        // A node's own entries are stored before its children are walked, so for a repeated id the
        // entry in a child replaces the one in its parent.
        std::map<std::uint32_t, DatFileEntry> files;
        walk(root_offset(), files, 0);
        return files;
    }

private:
    void walk(std::uint32_t offset, std::map<std::uint32_t, DatFileEntry>& files, int depth) const {
        if (offset == 0) return;
        // Branches may lead back to an earlier node; the depth limit turns such a cycle into an
        // exception instead of endless recursion.
        if (depth > 64) throw std::runtime_error("directory too deep");
        const Bytes node = gather(offset, NODE_SIZE);
        auto word = [&](std::uint32_t at) {
            std::uint32_t value;
            std::memcpy(&value, node.data() + at, 4);
            return value;
        };
        const std::uint32_t count = word(NODE_COUNT_OFFSET);
        // Checked before any entry is read, because a larger count would index past the NODE_SIZE
        // bytes gathered.
        if (count > MAX_NODE_ENTRIES) throw std::runtime_error("node overfull");
        for (std::uint32_t e = 0; e < count; ++e) {
            const std::uint32_t at = entry_offset(e);
            files[word(at + ENTRY_ID_OFFSET)] = DatFileEntry{
                word(at + ENTRY_BIT_FLAGS_OFFSET), word(at + ENTRY_ID_OFFSET),
                word(at + ENTRY_OFFSET_OFFSET),    word(at + ENTRY_SIZE_OFFSET),
                word(at + ENTRY_TIMESTAMP_OFFSET), word(at + ENTRY_VERSION_OFFSET)};
        }
        // A zero first branch marks a leaf. Its other branch words are not looked at, so stray
        // values there are harmless to the walk.
        if (word(branch_offset(0)) == 0) return;
        // A node of n entries has n + 1 children, hence the inclusive bound: a count of 3 walks
        // branches 0 to 3.
        for (std::uint32_t j = 0; j <= std::min(count, BRANCH_COUNT - 1); ++j) {
            walk(word(branch_offset(j)), files, depth + 1);
        }
    }

    // Held by reference, so the vector must outlive the reader, and a reader made once sees later
    // patches to the same bytes.
    const Bytes& bytes_;
};

Bytes runs_and_noise(std::size_t size, std::uint32_t seed) {
    SeededRandom random(seed);
    Bytes out(size);
    // Runs and noise, so that compression has something to do and offsets show when wrong.
    for (std::size_t i = 0; i < size; ++i) {
        // Bytes 0 to 63 repeat the low byte of the seed, 64 to 127 are random, and so on in turns.
        // Content of 64 bytes or fewer is therefore a single run.
        out[i] = (i / 64) % 2 ? random.byte() : static_cast<std::uint8_t>(seed);
    }
    return out;
}

// Files of sizes around every block boundary that matters, every third one compressed.
std::vector<FileSpec> sample_files(std::size_t count, std::uint32_t block_size) {
    // For block sizes up to 4 the data size is zero or wraps around, which would make the sizes
    // below useless, so 100 is used instead. For 64-byte blocks the sizes are 0, 1, 59, 60, 61,
    // 180, 2500 and 70.
    const std::size_t data_per_block =
        block_size > NEXT_BLOCK_WORD_SIZE ? block_data_size(block_size) : 100;
    const std::size_t sizes[] = {0, 1, data_per_block - 1, data_per_block, data_per_block + 1,
                                 3 * data_per_block, 2500, 70};
    std::vector<FileSpec> files;
    for (std::uint32_t i = 0; i < count; ++i) {
        FileSpec file;
        // 7919 and 100003 share no factor, so the remainders stay distinct for the counts used
        // here. The order breaks early: file 12 gets 95028 and file 13 gets 102947 - 100003 =
        // 2944.
        file.id = 0x0900'0000u + i * 7919u % 100'003u;  // distinct, not in id order
        file.bytes = runs_and_noise(sizes[i % std::size(sizes)], i);
        // The sizes repeat every 8 files and compression every 3, so 24 files cover each size both
        // compressed and plain.
        file.compress = i % 3 == 1;
        file.timestamp = i;
        file.version = 1000 + i;
        files.push_back(std::move(file));
    }
    return files;
}

TEST(ArchiveWriter, PutsTheHeaderAt320AfterANonZeroPrefix) {
    const WrittenArchive archive = write_archive(sample_files(5, 1024));
    // An assertion that stops the test, since the checks below form iterators into the prefix and
    // header.
    ASSERT_GE(archive.bytes.size(), HEADER_END);
    EXPECT_TRUE(std::all_of(archive.bytes.begin(), archive.bytes.begin() + HEADER_OFFSET,
                            [](std::uint8_t b) { return b != 0; }));

    // Starts from the same defaults the writer uses and replaces the three fields it fills in
    // itself.
    DatHeader expected = default_header();
    expected.block_size = 1024;
    expected.root_offset = archive.nodes[archive.root].offset();
    expected.file_size = static_cast<std::uint32_t>(archive.bytes.size());
    EXPECT_EQ(archive.header, expected);

    const ReferenceReader reader(archive.bytes);
    // Listed in the order they lie in the header. These 15 words take 60 bytes, which is why the
    // version string is looked for at 60 and the minor version at 76. The default values differ
    // from each other, so two swapped fields would show.
    const std::uint32_t words[] = {expected.magic,       expected.block_size,  expected.file_size,
                                   expected.dataset,     expected.subset,      expected.free_head,
                                   expected.free_tail,   expected.free_count,  expected.root_offset,
                                   expected.new_lru,     expected.old_lru,     expected.use_lru,
                                   expected.master_map_id, expected.engine_version,
                                   expected.game_version};
    for (std::uint32_t i = 0; i < std::size(words); ++i) {
        EXPECT_EQ(reader.u32(HEADER_OFFSET + 4 * i), words[i]) << "header word " << i;
    }
    EXPECT_TRUE(std::equal(expected.version_string.begin(), expected.version_string.end(),
                           archive.bytes.begin() + HEADER_OFFSET + 60));
    EXPECT_EQ(reader.u32(HEADER_OFFSET + 76), expected.version_minor);
}

TEST(ArchiveWriter, KeepsTheGivenHeaderFieldsAndPrefixFill) {
    ArchiveOptions options;
    options.header = DatHeader{};
    options.header.magic = 0xFFFF'FFFF;
    options.header.root_offset = 12345;  // replaced
    // A fill of 0 is a value of its own here; only an absent fill gives the non-zero pattern.
    options.prefix_fill = 0;
    options.block_size = 512;
    const WrittenArchive archive = write_archive(sample_files(3, 512), options);
    EXPECT_EQ(archive.header.magic, 0xFFFF'FFFFu);
    EXPECT_EQ(archive.header.dataset, 0u);
    EXPECT_EQ(archive.header.block_size, 512u);
    EXPECT_EQ(archive.header.root_offset, archive.nodes[archive.root].offset());
    EXPECT_TRUE(std::all_of(archive.bytes.begin(), archive.bytes.begin() + HEADER_OFFSET,
                            [](std::uint8_t b) { return b == 0; }));
}

struct LayoutCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    std::uint32_t block_size;
    BlockLayout layout;
    std::size_t files;
    TreeShape shape;
};

class ArchiveWriterLayout : public testing::TestWithParam<LayoutCase> {};

// Every file comes back through the directory and its chain, whatever the blocks and the tree.
TEST_P(ArchiveWriterLayout, EveryFileReadsBackThroughTheDirectory) {
    const LayoutCase& c = GetParam();
    ArchiveOptions options;
    options.block_size = c.block_size;
    options.layout = c.layout;
    options.tree = c.shape;
    const std::vector<FileSpec> files = sample_files(c.files, c.block_size);
    const WrittenArchive archive = write_archive(files, options);

    const ReferenceReader reader(archive.bytes);
    EXPECT_EQ(reader.block_size(), c.block_size);
    const std::map<std::uint32_t, DatFileEntry> index = reader.index();
    // The ids are distinct, so an equal size means no entry was lost or added. Stopping here also
    // keeps a broken tree from flooding the loop with failures.
    ASSERT_EQ(index.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const DatFileEntry& entry = archive.files[i].entry;
        ASSERT_TRUE(index.contains(files[i].id)) << "file " << i;
        EXPECT_EQ(index.at(files[i].id), entry) << "file " << i;
        EXPECT_EQ(entry.is_compressed(), files[i].compress);
        EXPECT_EQ(entry.offset, archive.files[i].blocks.front());
        // For a compressed file entry.size is the stored length, so the stream is gathered whole
        // first and unpacked after.
        const Bytes stored = reader.gather(entry.offset, entry.size);
        const Bytes content = entry.is_compressed() ? marrowvale_dat::utils::decompress_lrs(stored)
                                                    : stored;
        EXPECT_EQ(content, files[i].bytes) << "file " << i;
    }
}

// The last braces give the most entries in a leaf and in an inner node; empty braces leave the
// defaults. The 5-byte case has few files because each data byte costs a block: its 2500-byte file
// alone takes 2500 blocks, or 12500 bytes.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ArchiveWriterLayout,
    testing::Values(
        LayoutCase{"block_1024_contiguous", 1024, BlockLayout::Contiguous, 200, {}},
        LayoutCase{"block_1024_scattered_deep_tree", 1024, BlockLayout::Scattered, 200, {3, 2}},
        LayoutCase{"block_256_scattered", 256, BlockLayout::Scattered, 150, {7, 5}},
        LayoutCase{"block_64_scattered", 64, BlockLayout::Scattered, 40, {5, 1}},
        LayoutCase{"block_5_one_data_byte_per_block", 5, BlockLayout::Scattered, 9, {4, 2}},
        LayoutCase{"block_4_no_data_per_block", 4, BlockLayout::Scattered, 20, {3, 3}},
        LayoutCase{"block_3_wrapping", 3, BlockLayout::Contiguous, 20, {}},
        LayoutCase{"block_0_wrapping", 0, BlockLayout::Scattered, 20, {}},
        LayoutCase{"no_files", 1024, BlockLayout::Contiguous, 0, {}}),
    [](const auto& instance) { return instance.param.name; });

// Share of chain steps that go to the very next block, over every chain in the archive.
double adjacent_step_share(const WrittenArchive& archive, std::size_t* backward_steps) {
    // A chain of one block has no steps and does not count. `backward_steps` is added to and not
    // reset, so the caller must start it at a known value. An archive without any step reports a
    // share of 1.0.
    std::size_t steps = 0;
    std::size_t adjacent = 0;
    auto count = [&](const BlockOffsets& blocks) {
        for (std::size_t k = 1; k < blocks.size(); ++k) {
            ++steps;
            // Comparisons add as 0 or 1. With 256-byte blocks, 400 to 656 is adjacent, 656 to 1424
            // is neither, and 1424 to 912 is backward.
            adjacent += blocks[k] == blocks[k - 1] + archive.block_size;
            *backward_steps += blocks[k] < blocks[k - 1];
        }
    };
    for (const WrittenFile& file : archive.files) count(file.blocks);
    for (const WrittenNode& node : archive.nodes) count(node.blocks);
    return steps == 0 ? 1.0 : static_cast<double>(adjacent) / static_cast<double>(steps);
}

TEST(ArchiveWriter, ScatteredLayoutSpreadsChainsAndRepeatsForASeed) {
    ArchiveOptions options;
    options.block_size = 256;
    const std::vector<FileSpec> files = sample_files(120, 256);

    std::size_t backward = 0;
    // Comparing with exactly 1.0 is sound, because equal counts divide to exactly 1.
    EXPECT_EQ(adjacent_step_share(write_archive(files, options), &backward), 1.0);
    EXPECT_EQ(backward, 0u);

    options.layout = BlockLayout::Scattered;
    const WrittenArchive scattered = write_archive(files, options);
    // `backward` was just shown to be 0, so the total checked next comes from the scattered
    // archive alone.
    EXPECT_LT(adjacent_step_share(scattered, &backward), 0.05);
    EXPECT_GT(backward, 50u);

    EXPECT_EQ(write_archive(files, options).bytes, scattered.bytes);
    options.seed += 1;
    EXPECT_NE(write_archive(files, options).bytes, scattered.bytes);
}

TEST(ArchiveWriter, BuildsABTreeOfTheChosenShape) {
    ArchiveOptions options;
    options.tree = {4, 3};
    const std::vector<FileSpec> files = sample_files(1000, 1024);
    const WrittenArchive archive = write_archive(files, options);

    // Branches hold file offsets while `nodes` is indexed by number, so this map leads from one to
    // the other. A branch to an offset where no node starts makes at() throw.
    std::map<std::uint32_t, std::size_t> node_at;
    for (std::size_t i = 0; i < archive.nodes.size(); ++i) node_at[archive.nodes[i].offset()] = i;
    std::vector<std::uint32_t> in_order;
    std::size_t deepest = 0;
    // In-order walk: child 0, entry 0, child 1, ... gives the ids sorted, each once.
    auto visit = [&](auto& self, std::size_t index, std::size_t depth) -> void {
        const WrittenNode& node = archive.nodes[index];
        deepest = std::max(deepest, depth);
        ASSERT_EQ(node.count, node.entries.size());
        if (node.branches[0] == 0) {
            EXPECT_LE(node.count, 4u);
            EXPECT_TRUE(std::all_of(node.branches.begin(), node.branches.end(),
                                    [](std::uint32_t b) { return b == 0; }));
            for (const DatFileEntry& entry : node.entries) in_order.push_back(entry.id);
            return;
        }
        EXPECT_LE(node.count, 3u);
        // In an inner node exactly the first count + 1 branches are set: a count of 2 means
        // branches 0 to 2 are non-zero and the others zero.
        for (std::uint32_t j = 0; j < BRANCH_COUNT; ++j) {
            EXPECT_EQ(node.branches[j] != 0, j <= node.count) << "branch " << j;
        }
        for (std::uint32_t j = 0; j <= node.count; ++j) {
            self(self, node_at.at(node.branches[j]), depth + 1);
            if (j < node.count) in_order.push_back(node.entries[j].id);
        }
    };
    visit(visit, archive.root, 0);

    std::vector<std::uint32_t> ids;
    for (const FileSpec& file : files) ids.push_back(file.id);
    std::sort(ids.begin(), ids.end());
    // Equality with the sorted ids shows order, completeness and the lack of repeats in one check.
    EXPECT_EQ(in_order, ids);
    // Depth counts from 0. Four levels hold at most 21 inner nodes of 3 entries and 64 leaves of
    // 4, or 319; five levels hold up to 1279.
    EXPECT_GE(deepest, 4u);  // 1000 entries need at least five levels of 3 and 4
}

TEST(ArchiveWriter, WritesHandMadeNodesAsGiven) {
    ArchiveWriter writer(ArchiveOptions{.block_size = 100});
    const FileRef listed = writer.add_file({.id = 0x10, .bytes = {1, 2, 3}});
    const FileRef orphan = writer.add_file({.id = 0x20, .bytes = {4, 5}});
    // Added first, so it becomes the root. Adding both nodes before filling them matters too,
    // since a reference from node() is valid only until the next add_node.
    const NodeRef root = writer.add_node();
    const NodeRef leaf = writer.add_node();
    const DatFileEntry raw_entry{0xF0, 0x30, 0xDEAD, 0xBEEF, 1, 2};
    writer.node(root).branches[0] = leaf;  // n = 0 with one child
    // The same file may be listed twice, and the raw entry's offset and size need not point at
    // anything.
    writer.node(leaf).entries = {listed, raw_entry, listed};
    writer.node(leaf).count = 62;
    writer.node(leaf).branches[1] = RawWord{0xABCD};  // stray words in a leaf
    // Points back at the root, so the nodes form a cycle. Both directions are given as handles,
    // which write() turns into offsets.
    writer.node(leaf).branches[61] = root;
    const WrittenArchive archive = writer.write();

    ASSERT_EQ(archive.nodes.size(), 2u);
    EXPECT_EQ(archive.root, root.index);
    EXPECT_EQ(archive.header.root_offset, archive.nodes[root.index].offset());
    const WrittenNode& written = archive.nodes[leaf.index];
    EXPECT_EQ(archive.nodes[root.index].branches[0], written.offset());
    EXPECT_EQ(archive.nodes[root.index].count, 0u);
    EXPECT_EQ(written.count, 62u);
    EXPECT_EQ(written.branches[0], 0u);
    EXPECT_EQ(written.branches[1], 0xABCDu);
    EXPECT_EQ(written.branches[61], archive.nodes[root.index].offset());
    const DatFileEntry listed_entry = archive.files[listed.index].entry;
    EXPECT_EQ(written.entries, (std::vector<DatFileEntry>{listed_entry, raw_entry, listed_entry}));

    const ReferenceReader reader(archive.bytes);
    const Bytes node = reader.gather(written.offset(), NODE_SIZE);
    auto word = [&](std::uint32_t at) {
        // Reads a whole word at one position, which works because 100-byte blocks hold 96 data
        // bytes, a multiple of 4: a word at a multiple of 4 does not straddle two blocks.
        return reader.u32(archive.chain_position(written.blocks, at));
    };
    EXPECT_EQ(word(NODE_COUNT_OFFSET), 62u);
    EXPECT_EQ(word(branch_offset(61)), archive.nodes[root.index].offset());
    EXPECT_EQ(word(entry_offset(1) + ENTRY_SIZE_OFFSET), 0xBEEFu);
    EXPECT_EQ(word(entry_offset(3)), 0u);  // nothing after the listed entries
    EXPECT_EQ(node.size(), NODE_SIZE);

    // Not in any node, yet written.
    const WrittenFile& unlisted = archive.files[orphan.index];
    EXPECT_EQ(reader.gather(unlisted.entry.offset, unlisted.entry.size), (Bytes{4, 5}));
}

TEST(ArchiveWriter, RefusesWhatNoArchiveCanHold) {
    ArchiveWriter overfull;
    const FileRef file = overfull.add_file({.id = 1});
    // One entry more than a node holds. Setting only `count` to 62 is allowed, as the hand-made
    // leaf above shows; 62 real entries are not.
    overfull.node(overfull.add_node()).entries.assign(62, file);
    EXPECT_THROW(overfull.write(), std::invalid_argument);

    ArchiveWriter dangling;
    // The writer has a single node, index 0, so handle 5 refers to nothing.
    dangling.node(dangling.add_node()).branches[0] = NodeRef{5};
    EXPECT_THROW(dangling.write(), std::invalid_argument);

    // A leaf must hold at least one entry. The shape is refused even though there are no files to
    // place.
    ArchiveWriter bad_shape(ArchiveOptions{.tree = {0, 3}});
    EXPECT_THROW(bad_shape.write(), std::invalid_argument);
}

TEST(ArchiveWriter, FileSpecFieldsGoIntoTheEntry) {
    ArchiveWriter writer;
    const Bytes content(3000, 0x41);
    const FileRef compressed = writer.add_file({.id = 1,
                                                .bytes = content,
                                                .compress = true,
                                                .bit_flags = 0x100,
                                                .timestamp = 7,
                                                .version = 9});
    // `compress` stays false, so the five bytes are stored untouched although the flag marks them
    // as compressed.
    const FileRef hand_made =
        writer.add_file({.id = 2, .bytes = {6, 0, 0, 0, 0x00}, .bit_flags = 1});
    // The overrides reach only the entry; the two bytes still get a chain, and stored_length below
    // stays 2.
    const FileRef damaged = writer.add_file(
        {.id = 3, .bytes = {1, 2}, .entry_offset = 0xFFFF'FFF0, .entry_size = 0xFFFF'FFFF});
    const WrittenArchive archive = writer.write();

    const WrittenFile& c = archive.files[compressed.index];
    // 0x101 is the given 0x100 with the compressed flag 1 added by the writer.
    EXPECT_EQ(c.entry, (DatFileEntry{0x101, 1, c.blocks.front(), c.stored_length, 7, 9}));
    EXPECT_LT(c.stored_length, content.size() / 7);  // compressed, not stored
    const WrittenFile& h = archive.files[hand_made.index];
    EXPECT_EQ(h.entry.bit_flags, 1u);
    EXPECT_EQ(h.stored_length, 5u);
    const WrittenFile& d = archive.files[damaged.index];
    EXPECT_EQ(d.entry.offset, 0xFFFF'FFF0u);
    EXPECT_EQ(d.entry.size, 0xFFFF'FFFFu);
    EXPECT_EQ(d.stored_length, 2u);
    // index() copies the entry without gathering the file's data, so the impossible offset and
    // size do no harm here.
    EXPECT_EQ(ReferenceReader(archive.bytes).index().at(3), d.entry);
}

TEST(ArchiveWriter, AnAliasTakesItsOwnersChainAndAddsNoBlock) {
    const Bytes content = runs_and_noise(5000, 3);
    ArchiveWriter writer;
    const FileRef owner = writer.add_file({.id = 10, .bytes = content, .compress = true});
    const FileRef alias =
        writer.add_file({.id = 4, .bytes = {1, 2, 3}, .bit_flags = 0x200, .chain_of = 0});
    const WrittenArchive archive = writer.write();
    const WrittenArchive alone = write_archive({{.id = 10, .bytes = content, .compress = true}});
    // Nodes have a fixed size and two entries fit in one leaf, so any extra length would have to
    // come from a chain written for the alias.
    EXPECT_EQ(archive.bytes.size(), alone.bytes.size());

    const WrittenFile& o = archive.files[owner.index];
    const WrittenFile& a = archive.files[alias.index];
    EXPECT_EQ(a.blocks, o.blocks);
    // The alias keeps its own id, timestamp and version, and its 0x200 is joined with the owner's
    // flags. Its three bytes are ignored.
    EXPECT_EQ(a.entry,
              (DatFileEntry{o.entry.bit_flags | 0x200, 4, o.entry.offset, o.entry.size, 0, 0}));
    const auto index = ReferenceReader(archive.bytes).index();
    EXPECT_EQ(index.at(4), a.entry);
    EXPECT_EQ(index.at(10), o.entry);

    // Index 1 is an alias without a chain of its own, and index 5 names no file; both must be
    // refused.
    for (const std::size_t bad : {std::size_t{1}, std::size_t{5}}) {
        ArchiveWriter refusing;
        refusing.add_file({.id = 1});
        refusing.add_file({.id = 2, .chain_of = 0});
        EXPECT_THROW(refusing.add_file({.id = 3, .chain_of = bad}), std::invalid_argument) << bad;
    }
}

TEST(WrittenArchive, PatchesReachThroughChainsThatCrossBlocks) {
    ArchiveOptions options{.block_size = 64, .layout = BlockLayout::Scattered};
    WrittenArchive archive = write_archive(sample_files(100, 64), options);
    // Made before the patches on purpose: it refers to archive.bytes, so each later read sees the
    // patched state.
    const ReferenceReader reader(archive.bytes);
    const std::size_t root = archive.root;
    const BlockOffsets& blocks = archive.nodes[root].blocks;
    // 60 data bytes per block: the word at 58 straddles the first two blocks.
    EXPECT_EQ(archive.chain_position(blocks, 58), blocks[0] + 62u);
    EXPECT_EQ(archive.chain_position(blocks, 60), blocks[1] + 4u);

    // Two of the four bytes land at the end of the first block and two in the second; a plain
    // four-byte write would overwrite the second half of the word into whatever block lies next in
    // the file.
    archive.patch_chain_u32(blocks, 58, 0x0403'0201);
    archive.set_branch(root, 40, 0xAAAA'0001);
    archive.set_node_count(root, 62);
    const DatFileEntry entry{1, 2, 3, 4, 5, 6};
    archive.set_node_entry(root, 60, entry);
    // Gathered only now, since this is a copy and would miss patches made afterwards.
    const Bytes node = reader.gather(archive.nodes[root].offset(), NODE_SIZE);
    auto word = [&](std::uint32_t at) {
        std::uint32_t value;
        std::memcpy(&value, node.data() + at, 4);
        return value;
    };
    EXPECT_EQ(word(58), 0x0403'0201u);
    EXPECT_EQ(word(branch_offset(40)), 0xAAAA'0001u);
    EXPECT_EQ(archive.nodes[root].branches[40], 0xAAAA'0001u);
    EXPECT_EQ(word(NODE_COUNT_OFFSET), 62u);
    // The entry's fields were given the values 1 to 6 in order, so word number `field` must hold
    // field + 1.
    for (std::uint32_t field = 0; field < 6; ++field) {
        EXPECT_EQ(word(entry_offset(60) + 4 * field), field + 1);
    }
    // at() throws on a short list, so this also shows that the recorded entries reach index 60.
    EXPECT_EQ(archive.nodes[root].entries.at(60), entry);

    // A last-block word of 0 on the first block: the rest is read on from there.
    const WrittenFile& file = archive.files[5];  // 180 stored bytes: 3 blocks
    ASSERT_EQ(file.blocks.size(), 3u);
    archive.set_next_block(file.blocks, 0, 0);
    // After the first 60 bytes these are whatever follows in the archive, next words included, and
    // not the file's content. The expected range is therefore taken from the raw bytes.
    const Bytes contiguous = reader.gather(file.entry.offset, file.entry.size);
    EXPECT_TRUE(std::equal(contiguous.begin(), contiguous.end(),
                           archive.bytes.begin() + file.blocks[0] + NEXT_BLOCK_WORD_SIZE));

    DatHeader header = archive.header;
    header.root_offset = 0;
    archive.set_header(header);
    EXPECT_EQ(reader.root_offset(), 0u);
    EXPECT_EQ(archive.header, header);

    // A word starting 3 bytes before the end would need one byte too many.
    EXPECT_THROW(archive.patch_u32(archive.bytes.size() - 3, 0), std::out_of_range);
    // The header takes bytes 320 to 399, so an archive cut to 330 bytes has no room for it.
    archive.truncate(HEADER_OFFSET + 10);
    EXPECT_EQ(archive.bytes.size(), HEADER_OFFSET + 10u);
    EXPECT_THROW(archive.set_header(header), std::out_of_range);
}

Bytes read_file(const std::filesystem::path& path) {
    // Stream buffer iterators copy every byte, whitespace included. A file that cannot be opened
    // gives an empty result, which then fails the comparison with the archive.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TempPaths, WriteToFillsATempFileAndBothCleanUp) {
    const WrittenArchive archive = write_archive(sample_files(10, 1024));
    std::filesystem::path file_path;
    std::filesystem::path dir_path;
    {
        // The temporary objects live only in this block, so their paths are copied out to check
        // after the destructors have run.
        TempFile file;
        TempFile other;
        file_path = file.path();
        EXPECT_NE(file.path(), other.path());
        EXPECT_TRUE(std::filesystem::is_regular_file(file.path()));
        EXPECT_EQ(std::filesystem::file_size(file.path()), 0u);
        archive.write_to(file.path());
        EXPECT_EQ(read_file(file.path()), archive.bytes);

        TempDir dir;
        dir_path = dir.path();
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
        // Leaves a file inside the directory, so the clean-up must remove a directory that is not
        // empty.
        archive.write_to(dir.file("nested.dat"));
        EXPECT_EQ(read_file(dir.file("nested.dat")), archive.bytes);
    }
    EXPECT_FALSE(std::filesystem::exists(file_path));
    EXPECT_FALSE(std::filesystem::exists(dir_path));
    // The parent directory is gone, so the file cannot be created and the failure must be
    // reported.
    EXPECT_THROW(archive.write_to(dir_path / "missing" / "x.dat"), std::runtime_error);
}

}  // namespace
}  // namespace marrowvale_test_support
