// SPDX-License-Identifier: MIT
#include "seed_set.hpp"

#include <marrowvale_dat/format.hpp>

#include <marrowvale_test_support/archive_writer.hpp>
#include <marrowvale_test_support/hostile_archives.hpp>
#include <marrowvale_test_support/lrs_compressor.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>

#include <string_view>

namespace marrowvale_fuzz_seeds {

namespace {

using namespace marrowvale_test_support;
using marrowvale_dat::format::HEADER_END;
using marrowvale_dat::format::NODE_SIZE;
using Bytes = std::vector<std::uint8_t>;

Bytes text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

Bytes pattern(std::size_t length) {
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(i * 7 % 23);
    return out;
}

Bytes tiny_motion_table() {
    MotionData record;
    record.anims.push_back(AnimEntry{0x0300'0001, 0, 12, 30.0f});
    return MotionTableBytes()
        .u32(0x0900'0001)
        .u32(0x8000'003D)
        .count(1)
        .style_default(0x8000'003D, 0x4100'0003)
        .map(MotionDataMap{{0x003D'0003, record}})
        .map_count(0)
        .count(0)
        .bytes();
}

// A few small files: stored and compressed, an empty one, one that spans several small blocks.
std::vector<FileSpec> few_files() {
    return {
        FileSpec{.id = 0x0100'0001, .bytes = text_bytes("a stored file of a few words")},
        FileSpec{.id = 0x0900'0001, .bytes = tiny_motion_table(), .compress = true},
        FileSpec{.id = 0x0A00'0010, .bytes = pattern(300), .compress = true},
        FileSpec{.id = 0x0500'0002, .bytes = {}},
        FileSpec{.id = 0x0600'0003, .bytes = pattern(150)},
    };
}

ArchiveOptions options(std::uint32_t block_size, BlockLayout layout = BlockLayout::Contiguous) {
    ArchiveOptions out;
    out.block_size = block_size;
    out.layout = layout;
    out.prefix_fill = 0;
    return out;
}

WrittenArchive multi_level() {
    ArchiveOptions shape = options(64);
    shape.tree = TreeShape{.leaf_entries = 1, .inner_entries = 1};
    std::vector<FileSpec> files = few_files();
    files.resize(3);
    return write_archive(std::move(files), shape);
}

// The first file that takes more than one block of `archive`.
const WrittenFile& multi_block_file(const WrittenArchive& archive) {
    for (const WrittenFile& file : archive.files) {
        if (file.blocks.size() > 1) return file;
    }
    return archive.files.front();
}

}  // namespace

SeedSet archive_seeds() {
    SeedSet seeds;
    for (const std::uint32_t block_size : {4u, 16u, 64u, 256u, 1024u}) {
        seeds.push_back({"blocks_" + std::to_string(block_size),
                         write_archive(few_files(), options(block_size)).bytes});
    }
    seeds.push_back({"blocks_32_scattered",
                     write_archive(few_files(), options(32, BlockLayout::Scattered)).bytes});
    // Below 4 the data length of a block wraps: every chain is one block.
    seeds.push_back({"blocks_2", write_archive(few_files(), options(2)).bytes});
    seeds.push_back({"multi_level", multi_level().bytes});

    WrittenArchive empty = write_archive({}, options(64));
    DatHeader header = empty.header;
    header.root_offset = 0;
    empty.set_header(header);
    empty.truncate(HEADER_END);
    seeds.push_back({"empty_directory", empty.bytes});

    // Damage: a chain whose first block leads back to itself, with data per block (its data
    // repeats until the file is complete) and without (it never ends); a node claiming 62
    // entries; entries pointing past the end; a cut archive; a directory that leads back to its
    // root, or to a child past the end; a stored file flagged compressed; a header cut short.
    WrittenArchive looping = write_archive(few_files(), options(16));
    const WrittenFile& long_file = multi_block_file(looping);
    looping.set_next_block(long_file.blocks, 0, long_file.blocks.front());
    seeds.push_back({"chain_loop", looping.bytes});

    WrittenArchive dataless_loop = write_archive(few_files(), options(4));
    dataless_loop.set_next_block(dataless_loop.files[0].blocks, 0,
                                 dataless_loop.files[0].blocks.front());
    seeds.push_back({"chain_loop_block_size_4", dataless_loop.bytes});

    WrittenArchive overfull = write_archive(few_files(), options(64));
    overfull.set_node_count(overfull.root, MAX_NODE_ENTRIES + 1);
    seeds.push_back({"node_count_62", overfull.bytes});

    std::vector<FileSpec> outside = few_files();
    outside[0].entry_offset = 0xFFFF'FF00;
    outside[4].entry_size = 0x0010'0000;
    seeds.push_back({"entries_past_end", write_archive(std::move(outside), options(64)).bytes});

    WrittenArchive cut = write_archive(few_files(), options(64));
    cut.truncate(cut.nodes[cut.root].offset() + NODE_SIZE / 2);
    seeds.push_back({"cut_inside_root", cut.bytes});

    WrittenArchive cycle = multi_level();
    const std::size_t child = cycle.root == 0 ? 1 : 0;
    cycle.set_branch(child, 0, cycle.nodes[cycle.root].offset());
    seeds.push_back({"directory_cycle", cycle.bytes});

    // A node below the root past the end: salvaging keeps the rest of the tree.
    WrittenArchive lost_child = multi_level();
    lost_child.set_branch(lost_child.root, 1, 0xFFFF'FF00);
    seeds.push_back({"child_node_past_end", lost_child.bytes});

    std::vector<FileSpec> flagged = few_files();
    flagged[0].bit_flags = DatFileEntry::COMPRESSED;
    seeds.push_back(
        {"stored_flagged_compressed", write_archive(std::move(flagged), options(64)).bytes});

    WrittenArchive short_header = write_archive(few_files(), options(64));
    short_header.truncate(390);
    seeds.push_back({"header_cut", short_header.bytes});

    // Work out of proportion, at the largest size a fuzzing run takes: blocks of 4 bytes that
    // supply no data, in a root that points at itself, and in one long chain that many nodes, or
    // many files, start into.
    constexpr std::uint32_t HOSTILE_LENGTH = 16384;
    seeds.push_back({"self_looping_root", self_looping_root(HOSTILE_LENGTH).bytes});
    seeds.push_back({"nodes_sharing_one_chain", nodes_sharing_one_chain(HOSTILE_LENGTH).bytes});
    seeds.push_back({"files_sharing_one_chain", files_sharing_one_chain(HOSTILE_LENGTH).bytes});
    return seeds;
}

}  // namespace marrowvale_fuzz_seeds
