// SPDX-License-Identifier: MIT
#include "shared_bytes_archives.hpp"

#include <marrowvale_dat/format.hpp>

#include <marrowvale_test_support/seeded_random.hpp>

#include <vector>

namespace marrowvale_sample_archive {

namespace {

using marrowvale_dat::format::block_data_size;
using marrowvale_dat::format::NEXT_BLOCK_WORD_SIZE;
using marrowvale_test_support::ArchiveOptions;
using marrowvale_test_support::ArchiveWriter;
using marrowvale_test_support::BlockLayout;
using marrowvale_test_support::derive_seed;
using marrowvale_test_support::FileRef;
using marrowvale_test_support::random_bytes;
using marrowvale_test_support::SeededRandom;

// The two parts give the two builders separate seeds from one options.seed.
constexpr std::uint64_t SHARED_REST_PART = 0x52455354;
constexpr std::uint64_t ALIAS_PART = 0x414C4941;
constexpr std::uint32_t SHARED_TIMESTAMP = 1'000'000'000;

// Writes the value low byte first, so 0x01020304 lands as 04 03 02 01. A vector shorter than four
// bytes keeps its length and takes only the low bytes.
void put_u32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

// Each head is written as a one-block chain whose entry already claims the rest as well. The
// chains are joined only after write(), because the joining needs the block offsets that write()
// assigns.
WrittenArchive build_shared_rest_archive(const SampleOptions& options, ArchiveOptions base) {
    base.layout = BlockLayout::Contiguous;
    ArchiveWriter writer(base);
    SeededRandom random(derive_seed(options.seed, SHARED_REST_PART));
    // A head is one whole block of data, so that its chain goes on at the next block.
    const std::uint32_t head_bytes = block_data_size(base.block_size);

    std::vector<FileRef> heads;
    heads.reserve(options.shared_rest_entries);
    for (std::uint32_t i = 0; i < options.shared_rest_entries; ++i) {
        const std::uint32_t id = FIRST_SHARING_ID + i;
        std::vector<std::uint8_t> head = random_bytes(random, head_bytes);
        put_u32(head, id);
        heads.push_back(writer.add_file({.id = id,
                                         .bytes = std::move(head),
                                         .timestamp = SHARED_TIMESTAMP + i,
                                         .version = 1,
                                         .entry_size = head_bytes + options.shared_rest_bytes}));
    }
    const std::vector<std::uint8_t> rest = random_bytes(random, options.shared_rest_bytes);
    // Laid last and listed in no node: its blocks are only the room the rest fills.
    const FileRef room = writer.add_file({.id = 0, .bytes = rest});
    // Without an explicit tree, write() would build one over every added file and list the room
    // too.
    writer.add_tree(heads, base.tree);
    WrittenArchive archive = writer.write();

    const std::uint32_t rest_block = archive.files[room.index].blocks.front();
    // A next word of 0 makes this the last block, which holds all that remains, so the rest can
    // run on over the next words of the room's later blocks. With 1024-byte blocks and a rest of
    // 3000 bytes, the room is 3 blocks or 3072 bytes, and the rest with its word takes 3004. This
    // needs the contiguous layout.
    archive.set_next_block(archive.files[room.index].blocks, 0, 0);
    archive.patch_bytes(std::uint64_t{rest_block} + NEXT_BLOCK_WORD_SIZE, rest);
    archive.files[room.index].blocks = {rest_block};
    for (const FileRef head : heads) {
        auto& blocks = archive.files[head.index].blocks;
        archive.set_next_block(blocks, 0, rest_block);
        blocks.push_back(rest_block);
        // The writer stored only the head; the entry's size was given as head plus rest, which is
        // what the joined chain holds.
        archive.files[head.index].stored_length = archive.files[head.index].entry.size;
    }
    return archive;
}

WrittenArchive build_alias_archive(const SampleOptions& options, ArchiveOptions base) {
    base.layout = BlockLayout::Contiguous;
    ArchiveWriter writer(base);
    SeededRandom random(derive_seed(options.seed, ALIAS_PART));
    std::vector<std::uint8_t> content =
        random_bytes(random, std::size_t{ALIAS_CHAIN_BLOCKS} * block_data_size(base.block_size));
    put_u32(content, FIRST_SHARING_ID);
    writer.add_file({.id = FIRST_SHARING_ID,
                     .bytes = std::move(content),
                     .timestamp = SHARED_TIMESTAMP,
                     .version = 1});
    // The owner counts as the first entry, so alias_entries of 4 adds 3 aliases. The owner must be
    // added first, since chain_of 0 is its index.
    for (std::uint32_t i = 1; i < options.alias_entries; ++i) {
        writer.add_file({.id = FIRST_SHARING_ID + i,
                         .timestamp = SHARED_TIMESTAMP,
                         .version = 1,
                         .chain_of = 0});
    }
    return writer.write();
}

}  // namespace marrowvale_sample_archive
