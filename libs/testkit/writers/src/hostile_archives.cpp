// SPDX-License-Identifier: MIT
#include <marrowvale_test_support/hostile_archives.hpp>

#include <marrowvale_test_support/seeded_random.hpp>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace marrowvale_test_support {

using namespace marrowvale_dat::format;

namespace {

// Blocks of nothing but their next-block word: a chain of them supplies its data from its last
// block, the first whose word is 0, on.
constexpr std::uint32_t BLOCK_SIZE = NEXT_BLOCK_WORD_SIZE;
constexpr std::uint32_t ROOT_OFFSET = HEADER_END;
// A node in one block: its next-block word (0), then its data.
constexpr std::uint32_t NODE_BLOCK = NEXT_BLOCK_WORD_SIZE + NODE_SIZE;
constexpr std::uint32_t SHORTEST = 16 * 1024;
constexpr std::uint32_t MOST_CHILDREN = MAX_NODE_ENTRIES + 1;

// An archive of zeros but for its header, which names blocks of 4 bytes and the root at 400.
WrittenArchive blank(std::uint32_t length) {
    if (length < SHORTEST) throw std::invalid_argument("hostile archive: too short for its shape");
    WrittenArchive archive{.bytes = std::vector<std::uint8_t>(length), .block_size = BLOCK_SIZE};
    DatHeader header = default_header();
    header.block_size = BLOCK_SIZE;
    header.root_offset = ROOT_OFFSET;
    header.file_size = length;
    archive.set_header(header);
    return archive;
}

// A node in one block at `offset`, with these entries and one branch per child.
void put_node(WrittenArchive& archive, std::uint32_t offset,
              const std::vector<DatFileEntry>& entries,
              const std::vector<std::uint32_t>& children) {
    const std::uint32_t data = offset + NEXT_BLOCK_WORD_SIZE;
    archive.patch_u32(offset, 0);
    for (std::uint32_t j = 0; j < children.size(); ++j) {
        archive.patch_u32(data + branch_offset(j), children[j]);
    }
    archive.patch_u32(data + NODE_COUNT_OFFSET, static_cast<std::uint32_t>(entries.size()));
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t at = data + entry_offset(i);
        archive.patch_u32(at + ENTRY_BIT_FLAGS_OFFSET, entries[i].bit_flags);
        archive.patch_u32(at + ENTRY_ID_OFFSET, entries[i].id);
        archive.patch_u32(at + ENTRY_OFFSET_OFFSET, entries[i].offset);
        archive.patch_u32(at + ENTRY_SIZE_OFFSET, entries[i].size);
    }
}

// `hops` blocks from `start`, one after the other, each pointing to the next, and then the last
// block (next-block word 0) right after them; its offset.
std::uint32_t put_chain(WrittenArchive& archive, std::uint32_t start, std::uint32_t hops) {
    for (std::uint32_t k = 0; k < hops; ++k) {
        archive.patch_u32(start + BLOCK_SIZE * k, start + BLOCK_SIZE * (k + 1));
    }
    const std::uint32_t last = start + BLOCK_SIZE * hops;
    archive.patch_u32(last, 0);
    return last;
}

// `count` entries of files of no bytes: entries an inner node needs to own its children.
std::vector<DatFileEntry> empty_files(std::uint32_t count, std::uint32_t first_id) {
    std::vector<DatFileEntry> entries(count);
    for (std::uint32_t i = 0; i < count; ++i) entries[i].id = first_id + i;
    return entries;
}

// How many nodes of a block each fit in a quarter of the archive, between 1 and `most`.
std::uint32_t nodes_for(std::uint32_t length, std::uint32_t most) {
    return std::clamp<std::uint32_t>(length / 4 / NODE_BLOCK, 1, most);
}

}  // namespace

WrittenArchive self_looping_root(std::uint32_t length) {
    WrittenArchive archive = blank(length);
    archive.patch_u32(ROOT_OFFSET, ROOT_OFFSET);
    return archive;
}

WrittenArchive nodes_sharing_one_chain(std::uint32_t length) {
    WrittenArchive archive = blank(length);
    const std::uint32_t inner = nodes_for(length, MOST_CHILDREN);
    const std::uint32_t chain = ROOT_OFFSET + NODE_BLOCK * (inner + 1);
    const std::uint32_t hops = (length - chain - NODE_BLOCK) / BLOCK_SIZE;
    put_chain(archive, chain, hops);  // ends in an empty leaf: its data are zeros

    std::vector<std::uint32_t> inner_offsets;
    for (std::uint32_t i = 0; i < inner; ++i) {
        const std::uint32_t offset = ROOT_OFFSET + NODE_BLOCK * (i + 1);
        std::vector<std::uint32_t> leaves;
        for (std::uint32_t j = 0; j < MOST_CHILDREN; ++j) {
            leaves.push_back(chain + BLOCK_SIZE * (i * MOST_CHILDREN + j));
        }
        put_node(archive, offset, empty_files(MAX_NODE_ENTRIES, 1 + i * MAX_NODE_ENTRIES), leaves);
        inner_offsets.push_back(offset);
    }
    put_node(archive, ROOT_OFFSET, empty_files(inner - 1, 1 + inner * MAX_NODE_ENTRIES),
             inner_offsets);
    return archive;
}

WrittenArchive files_sharing_one_chain(std::uint32_t length) {
    WrittenArchive archive = blank(length);
    const std::uint32_t leaves = nodes_for(length, MOST_CHILDREN + 1) - 1;
    const std::uint32_t chain = ROOT_OFFSET + NODE_BLOCK * (leaves + 1);
    const std::uint32_t hops =
        (length - chain - NEXT_BLOCK_WORD_SIZE - SHARED_FILE_DATA_SIZE) / BLOCK_SIZE;
    const std::uint32_t last = put_chain(archive, chain, hops);
    for (std::uint32_t i = 0; i < SHARED_FILE_DATA_SIZE; ++i) {
        archive.bytes[last + NEXT_BLOCK_WORD_SIZE + i] = static_cast<std::uint8_t>(0xA0 + i);
    }

    std::uint32_t next_file = 0;
    auto files = [&] {
        std::vector<DatFileEntry> entries(MAX_NODE_ENTRIES);
        for (DatFileEntry& entry : entries) {
            entry = {.id = next_file + 1,
                     .offset = chain + BLOCK_SIZE * next_file,
                     .size = SHARED_FILE_DATA_SIZE};
            ++next_file;
        }
        return entries;
    };
    std::vector<std::uint32_t> children;
    for (std::uint32_t i = 0; i < leaves; ++i) {
        const std::uint32_t offset = ROOT_OFFSET + NODE_BLOCK * (i + 1);
        put_node(archive, offset, files(), {});
        children.push_back(offset);
    }
    put_node(archive, ROOT_OFFSET, files(), children);
    return archive;
}

WrittenArchive root_through_shuffled_chain(std::uint32_t length, std::uint64_t seed) {
    WrittenArchive archive = blank(length);
    const std::uint32_t last = length - NODE_BLOCK;  // the empty leaf's block
    const std::uint32_t words = (last - ROOT_OFFSET) / BLOCK_SIZE;
    // The root's own block first, then every other word in a seeded shuffle.
    std::vector<std::uint32_t> order(words);
    std::iota(order.begin(), order.end(), 0u);
    SeededRandom random(seed);
    for (std::size_t i = order.size() - 1; i > 1; --i) {
        std::swap(order[i], order[1 + random.next() % i]);
    }
    for (std::size_t k = 0; k + 1 < order.size(); ++k) {
        archive.patch_u32(ROOT_OFFSET + BLOCK_SIZE * order[k],
                          ROOT_OFFSET + BLOCK_SIZE * order[k + 1]);
    }
    archive.patch_u32(ROOT_OFFSET + BLOCK_SIZE * order.back(), last);
    archive.patch_u32(last, 0);
    return archive;
}

}  // namespace marrowvale_test_support
