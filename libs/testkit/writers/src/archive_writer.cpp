// SPDX-License-Identifier: MIT
#include <marrowvale_test_support/archive_writer.hpp>

#include <marrowvale_test_support/lrs_compressor.hpp>
#include <marrowvale_test_support/seeded_random.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

namespace marrowvale_test_support {

using namespace marrowvale_dat::format;

namespace {

// Builds a block-chained archive image in memory, then lets callers alter chosen words of it.
// Files and nodes are collected first and named by index. write() then places the chains, stores
// the files, next the nodes, which copy finished file entries, and last the header, which needs
// the root offset and total size. The resulting WrittenArchive holds the bytes beside a record of
// blocks, entries and header. Its node and header setters update bytes and record together, while
// the patch functions, set_next_block and truncate touch the bytes alone.
void store_u32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
    at[3] = static_cast<std::uint8_t>(value >> 24);
}

// A block size of 4 or less carries no data per block, or wraps the data length to nearly 4 GiB;
// either way a reader takes all data from the first block whose next word is 0.
bool single_block_chains(std::uint32_t block_size) { return block_size <= NEXT_BLOCK_WORD_SIZE; }

// Rounds up, and gives empty data one block so that its chain still has an offset to point to.
// With 1024-byte blocks, 1020 of them data, 2040 bytes take 2 blocks and 2041 take 3.
std::size_t blocks_needed(std::size_t length, std::uint32_t block_size) {
    if (single_block_chains(block_size)) return 1;
    const std::size_t data_per_block = block_data_size(block_size);
    return std::max<std::size_t>(1, (length + data_per_block - 1) / data_per_block);
}

// Fisher-Yates from the back. The order depends on the seed and the item count alone, so a
// scattered layout can be reproduced.
template <class T>
void seeded_shuffle(std::vector<T>& items, std::uint64_t seed) {
    SeededRandom random(seed);
    for (std::size_t i = items.size(); i > 1; --i) {
        std::swap(items[i - 1], items[random.next() % i]);
    }
}

// An inner_entries of 0 would keep the capacity loop in add_subtree from ever growing, so it must
// be refused before a tree is built.
void validate_shape(const TreeShape& shape) {
    auto in_range = [](std::uint32_t n) { return n >= 1 && n <= MAX_NODE_ENTRIES; };
    if (!in_range(shape.leaf_entries) || !in_range(shape.inner_entries)) {
        throw std::invalid_argument("TreeShape: leaf_entries and inner_entries must be 1..61");
    }
}

// A B-tree over `sorted`: a leaf when everything fits, else the fewest children of the lowest
// height that hold the rest, filled evenly, with one separating entry between neighbours.
NodeRef add_subtree(std::vector<NodeSpec>& nodes, std::span<const FileRef> sorted,
                    const TreeShape& shape) {
    // Nodes are named by index because the recursive calls below grow `nodes` and may move its
    // elements; a reference held across them would dangle. The parent is added before its
    // children, so the top of a tree has its lowest index.
    const NodeRef ref{nodes.size()};
    nodes.emplace_back();
    const std::uint64_t count = sorted.size();
    // An empty list also ends here, as a leaf without entries, so there is a root even for no
    // files.
    if (count <= shape.leaf_entries) {
        nodes[ref.index].entries.assign(sorted.begin(), sorted.end());
        return ref;
    }
    const std::uint64_t k = shape.inner_entries;
    std::uint64_t child_capacity = shape.leaf_entries;
    while (k + (k + 1) * child_capacity < count) child_capacity = k + (k + 1) * child_capacity;
    // Each child but the last brings a separating entry along, so this is (count + 1) /
    // (child_capacity + 1) rounded up. With 61 entries for both shapes and 100 files: (100 + 1 +
    // 61) / 62 = 2 children, 1 separator and 99 files left for the children.
    const std::uint64_t children = (count + 1 + child_capacity) / (child_capacity + 1);
    const std::uint64_t in_children = count - (children - 1);

    std::size_t position = 0;
    for (std::uint64_t i = 0; i < children; ++i) {
        // The first children take the remainder, so sizes differ by at most one: 99 files over 2
        // children give 50 and 49.
        const std::size_t take = in_children / children + (i < in_children % children ? 1 : 0);
        const NodeRef child = add_subtree(nodes, sorted.subspan(position, take), shape);
        nodes[ref.index].branches[i] = child;
        position += take;
        // The file right after a child's range becomes the separator, so entry i sorts between the
        // files under branches i and i + 1.
        if (i + 1 < children) nodes[ref.index].entries.emplace_back(sorted[position++]);
    }
    return ref;
}

// Expects `image` at its final size and `blocks` as sized by blocks_needed for this data. Bytes of
// a block beyond the data are left as they are.
void write_chain(std::vector<std::uint8_t>& image, const BlockOffsets& blocks,
                 std::span<const std::uint8_t> data, std::uint32_t block_size) {
    if (single_block_chains(block_size)) {
        store_u32(image.data() + blocks.front(), 0);
        // An empty span may hold a null pointer, which memcpy must not be given even for a length
        // of 0.
        if (!data.empty()) {
            std::memcpy(image.data() + blocks.front() + NEXT_BLOCK_WORD_SIZE, data.data(),
                        data.size());
        }
        return;
    }
    const std::size_t data_per_block = block_data_size(block_size);
    std::size_t written = 0;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        std::uint8_t* block = image.data() + blocks[k];
        // Links follow the order of `blocks`, not their offsets, so a chain may jump backwards in
        // the image. The last block gets 0, which ends the chain.
        store_u32(block, k + 1 < blocks.size() ? blocks[k + 1] : 0);
        const std::size_t take = std::min(data_per_block, data.size() - written);
        if (take != 0) std::memcpy(block + NEXT_BLOCK_WORD_SIZE, data.data() + written, take);
        written += take;
    }
}

// The order of `words` is the stored order. The 15 words fill 60 bytes, the version string follows
// them, and version_minor comes right after the string.
void write_header(std::uint8_t* at, const DatHeader& header) {
    const std::uint32_t words[] = {
        header.magic,     header.block_size,  header.file_size,   header.dataset,
        header.subset,    header.free_head,   header.free_tail,   header.free_count,
        header.root_offset, header.new_lru,   header.old_lru,     header.use_lru,
        header.master_map_id, header.engine_version, header.game_version,
    };
    for (std::uint32_t word : words) {
        store_u32(at, word);
        at += 4;
    }
    std::memcpy(at, header.version_string.data(), header.version_string.size());
    store_u32(at + header.version_string.size(), header.version_minor);
}

// Stores six separate words at their own offsets. WrittenArchive::set_node_entry patches the same
// six, so a new field has to be added in both places.
void write_entry(std::uint8_t* at, const DatFileEntry& entry) {
    store_u32(at + ENTRY_BIT_FLAGS_OFFSET, entry.bit_flags);
    store_u32(at + ENTRY_ID_OFFSET, entry.id);
    store_u32(at + ENTRY_OFFSET_OFFSET, entry.offset);
    store_u32(at + ENTRY_SIZE_OFFSET, entry.size);
    store_u32(at + ENTRY_TIMESTAMP_OFFSET, entry.timestamp);
    store_u32(at + ENTRY_VERSION_OFFSET, entry.version);
}

void fill_prefix(std::uint8_t* at, std::optional<std::uint8_t> fill) {
    for (std::uint32_t i = 0; i < HEADER_OFFSET; ++i) {
        // The default pattern stays within 1..251 and so has no zero byte: i = 0 gives 12, i = 1
        // gives 49, i = 7 gives 270 % 251 + 1 = 20.
        at[i] = fill ? *fill : static_cast<std::uint8_t>((i * 37 + 11) % 251 + 1);
    }
}

// Returns a reference into `items`, valid until that container is resized. `what` only completes
// the error text.
template <class Ref, class Items>
const auto& checked(const Items& items, Ref ref, const char* what) {
    if (ref.index >= items.size()) {
        throw std::invalid_argument(std::string("ArchiveWriter: reference to no ") + what);
    }
    return items[ref.index];
}

}  // namespace

// block_size, file_size and root_offset are replaced in write(). The other numbers differ from one
// another, so two fields that were swapped can be told apart.
DatHeader default_header() {
    DatHeader header;
    header.magic = 0x4D56'4154;
    header.block_size = 1024;
    header.file_size = 0;
    header.dataset = 0x11;
    header.subset = 0x22;
    header.free_head = 0x33;
    header.free_tail = 0x44;
    header.free_count = 0x55;
    header.root_offset = 0;
    header.new_lru = 0x66;
    header.old_lru = 0x77;
    header.use_lru = 0x88;
    header.master_map_id = 0x99;
    header.engine_version = 0xAA;
    header.game_version = 0xBB;
    constexpr char text[] = "marrowvale-test!";
    // The array has a 17th byte, its terminator, which is not copied; the assertion ties the text
    // to the 16 bytes copied below.
    static_assert(sizeof text - 1 == 16);
    std::memcpy(header.version_string.data(), text, 16);
    header.version_minor = 0xCC;
    return header;
}

ArchiveWriter::ArchiveWriter(ArchiveOptions options) : options_(std::move(options)) {}

// Returns the file's index, which stays valid because files are only appended. Offset and size are
// settled in write(), once the blocks have been placed.
FileRef ArchiveWriter::add_file(FileSpec file) {
    if (file.chain_of) {
        // The named file must own its chain. With no alias of an alias, write() reaches the owner
        // in one step, and the owner precedes the alias.
        if (*file.chain_of >= files_.size() || files_[*file.chain_of].chain_of) {
            throw std::invalid_argument("ArchiveWriter: chain_of names no earlier file's chain");
        }
        // An alias stores nothing itself. Compression is switched off too, since compress_lrs
        // would turn even empty input into a length word; the owner's flags are merged in by
        // write().
        file.bytes.clear();
        file.compress = false;
    }
    StoredFile stored;
    stored.entry.bit_flags = file.bit_flags | (file.compress ? DatFileEntry::COMPRESSED : 0);
    stored.entry.id = file.id;
    stored.entry.timestamp = file.timestamp;
    stored.entry.version = file.version;
    // Whether a value was given is kept apart from the value, since 0 can be a deliberate
    // override.
    stored.offset_overridden = file.entry_offset.has_value();
    stored.size_overridden = file.entry_size.has_value();
    stored.entry.offset = file.entry_offset.value_or(0);
    stored.entry.size = file.entry_size.value_or(0);
    stored.chain_of = file.chain_of;
    stored.stored = file.compress ? compress_lrs(file.bytes) : std::move(file.bytes);
    files_.push_back(std::move(stored));
    return FileRef{files_.size() - 1};
}

// References inside the node are not checked until write(), so a node may name one that is added
// later, or itself. The first node added becomes the root.
NodeRef ArchiveWriter::add_node(NodeSpec node) {
    nodes_.push_back(std::move(node));
    return NodeRef{nodes_.size() - 1};
}

NodeRef ArchiveWriter::add_tree(std::span<const FileRef> files, TreeShape shape) {
    validate_shape(shape);
    std::vector<FileRef> sorted(files.begin(), files.end());
    // The results are dropped; the calls are made for their exception, because the comparison
    // below indexes files_ without a check.
    for (FileRef ref : sorted) checked(files_, ref, "file");
    // The stable sort keeps files with equal ids in the caller's order, and duplicates are not
    // removed.
    std::stable_sort(sorted.begin(), sorted.end(), [&](FileRef a, FileRef b) {
        return files_[a.index].entry.id < files_[b.index].entry.id;
    });
    return add_subtree(nodes_, sorted, shape);
}

// Works on a copy of the nodes, so the writer is unchanged and can write again, also after more
// files have been added.
WrittenArchive ArchiveWriter::write() const {
    std::vector<NodeSpec> nodes = nodes_;
    // Node 0 is the root in both cases: the first one the caller added, or the top of the tree
    // built here when there are none.
    NodeRef root{0};
    if (nodes.empty()) {
        validate_shape(options_.tree);
        std::vector<FileRef> sorted(files_.size());
        for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = FileRef{i};
        std::stable_sort(sorted.begin(), sorted.end(), [&](FileRef a, FileRef b) {
            return files_[a.index].entry.id < files_[b.index].entry.id;
        });
        root = add_subtree(nodes, sorted, options_.tree);
    }
    checked(nodes, root, "node");

    const std::uint32_t block_size = options_.block_size;
    const std::size_t node_count = nodes.size();
    // Chains share one numbering: nodes come first, then file i at node_count + i.
    const std::size_t chain_count = node_count + files_.size();
    auto chain_length = [&](std::size_t chain) -> std::size_t {
        return chain < node_count ? NODE_SIZE : files_[chain - node_count].stored.size();
    };

    // Every block of every chain, nodes first, in the order they are placed.
    struct Placement {
        std::uint32_t chain;
        std::uint32_t block;
    };
    std::vector<BlockOffsets> chains(chain_count);
    std::vector<Placement> placements;
    for (std::size_t chain = 0; chain < chain_count; ++chain) {
        // An alias keeps its slot in `chains` but leaves it empty, so the numbering still holds
        // and no space is set aside.
        if (chain >= node_count && files_[chain - node_count].chain_of) continue;
        chains[chain].resize(blocks_needed(chain_length(chain), block_size));
        for (std::size_t block = 0; block < chains[chain].size(); ++block) {
            placements.push_back(
                {static_cast<std::uint32_t>(chain), static_cast<std::uint32_t>(block)});
        }
    }
    // Only the order of placement is shuffled. Each placement remembers its chain and block
    // number, so the links still run in data order.
    if (options_.layout == BlockLayout::Scattered) seeded_shuffle(placements, options_.seed);

    std::uint64_t position = HEADER_END;
    if (!single_block_chains(block_size)) {
        // Rounds up to a block boundary: with the header ending at 400, blocks of 1024 start at
        // 1024 and blocks of 100 at 400.
        position = (position + block_size - 1) / block_size * block_size;
    }
    for (const Placement& placement : placements) {
        // Checked before the cast below, which would otherwise wrap to a small offset. The 64-bit
        // position can pass the limit without wrapping.
        if (position > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("ArchiveWriter: archive larger than 32-bit offsets reach");
        }
        chains[placement.chain][placement.block] = static_cast<std::uint32_t>(position);
        position += single_block_chains(block_size)
                        ? NEXT_BLOCK_WORD_SIZE + chain_length(placement.chain)
                        : block_size;
    }
    // The last block may start within range and still end beyond it, so the total needs its own
    // check.
    if (position > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("ArchiveWriter: archive larger than a 32-bit file_size");
    }

    WrittenArchive archive;
    archive.block_size = block_size;
    archive.root = root.index;
    // New bytes are zero, which fills the gap after the header and the unused tail of blocks.
    archive.bytes.resize(position);
    fill_prefix(archive.bytes.data(), options_.prefix_fill);

    archive.files.resize(files_.size());
    // Files go before nodes because node entries are copied from the finished WrittenFile entries,
    // offsets and sizes included.
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const StoredFile& file = files_[i];
        WrittenFile& written = archive.files[i];
        if (file.chain_of) {
            // Its chain's owner came earlier, so is written already.
            const WrittenFile& owner = archive.files[*file.chain_of];
            written.blocks = owner.blocks;
            written.stored_length = owner.stored_length;
            written.entry = file.entry;
            // The data belong to the owner, so its flags, COMPRESSED among them, must hold for the
            // alias as well.
            written.entry.bit_flags |= owner.entry.bit_flags;
            if (!file.offset_overridden) written.entry.offset = owner.blocks.front();
            if (!file.size_overridden) written.entry.size = owner.stored_length;
            continue;
        }
        written.blocks = std::move(chains[node_count + i]);
        // Counts the bytes as stored, so for a compressed file it includes the length word and not
        // the original size.
        written.stored_length = static_cast<std::uint32_t>(file.stored.size());
        written.entry = file.entry;
        if (!file.offset_overridden) written.entry.offset = written.blocks.front();
        if (!file.size_overridden) written.entry.size = written.stored_length;
        write_chain(archive.bytes, written.blocks, file.stored, block_size);
    }

    archive.nodes.resize(node_count);
    std::vector<std::uint8_t> node_bytes(NODE_SIZE);
    // All nodes get their blocks before the first is stored, since a branch may point to a node
    // with a higher index, as add_subtree's parents do.
    for (std::size_t i = 0; i < node_count; ++i) {
        WrittenNode& written = archive.nodes[i];
        written.blocks = std::move(chains[i]);
    }
    for (std::size_t i = 0; i < node_count; ++i) {
        const NodeSpec& spec = nodes[i];
        WrittenNode& written = archive.nodes[i];
        // Must come before the entries are stored, as node_bytes has a fixed size.
        if (spec.entries.size() > MAX_NODE_ENTRIES) {
            throw std::invalid_argument("ArchiveWriter: a node holds at most 61 entries");
        }
        for (std::uint32_t b = 0; b < BRANCH_COUNT; ++b) {
            const BranchWord& word = spec.branches[b];
            if (const NodeRef* child = std::get_if<NodeRef>(&word)) {
                written.branches[b] = checked(archive.nodes, *child, "node").offset();
            } else if (const RawWord* raw = std::get_if<RawWord>(&word)) {
                written.branches[b] = raw->value;
            }
        }
        for (const NodeEntry& entry : spec.entries) {
            if (const FileRef* file = std::get_if<FileRef>(&entry)) {
                written.entries.push_back(checked(archive.files, *file, "file").entry);
            } else {
                written.entries.push_back(std::get<DatFileEntry>(entry));
            }
        }
        // An explicit count may disagree with the number of entries; the entries given are stored
        // either way.
        written.count = spec.count.value_or(static_cast<std::uint32_t>(spec.entries.size()));

        // The buffer is reused, so a node with 3 entries would otherwise carry leftovers of a
        // fuller one before it.
        std::fill(node_bytes.begin(), node_bytes.end(), 0);
        for (std::uint32_t b = 0; b < BRANCH_COUNT; ++b) {
            store_u32(node_bytes.data() + branch_offset(b), written.branches[b]);
        }
        store_u32(node_bytes.data() + NODE_COUNT_OFFSET, written.count);
        for (std::uint32_t e = 0; e < written.entries.size(); ++e) {
            write_entry(node_bytes.data() + entry_offset(e), written.entries[e]);
        }
        write_chain(archive.bytes, written.blocks, node_bytes, block_size);
    }

    archive.header = options_.header;
    archive.header.block_size = block_size;
    archive.header.root_offset = archive.nodes[root.index].offset();
    archive.header.file_size = static_cast<std::uint32_t>(archive.bytes.size());
    write_header(archive.bytes.data() + HEADER_OFFSET, archive.header);
    return archive;
}

// Adds no nodes, so write() builds the tree over all files in the shape given by the options.
WrittenArchive write_archive(std::vector<FileSpec> files, ArchiveOptions options) {
    ArchiveWriter writer(std::move(options));
    for (FileSpec& file : files) writer.add_file(std::move(file));
    return writer.write();
}

void WrittenArchive::write_to(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test below also catches a failure that shows only then,
    // besides a failed open or write.
    out.close();
    if (!out) throw std::runtime_error("WrittenArchive::write_to: cannot write " + path.string());
}

std::uint64_t WrittenArchive::chain_position(const BlockOffsets& blocks,
                                             std::uint32_t offset_in_data) const {
    if (blocks.empty()) throw std::invalid_argument("WrittenArchive: a chain has no block");
    // Must come before the division below: blocks of 4 bytes have no data per block and would make
    // the divisor 0.
    if (blocks.size() == 1 || single_block_chains(block_size)) {
        return std::uint64_t{blocks.front()} + NEXT_BLOCK_WORD_SIZE + offset_in_data;
    }
    const std::uint32_t data_per_block = block_data_size(block_size);
    // An offset past the chain's data counts on from the last block. With blocks of 1024, offset
    // 2050 in a 3-block chain gives k = 2 and lands 4 + 10 bytes into blocks[2].
    const std::size_t k = std::min<std::size_t>(offset_in_data / data_per_block, blocks.size() - 1);
    return std::uint64_t{blocks[k]} + NEXT_BLOCK_WORD_SIZE + (offset_in_data - k * data_per_block);
}

void WrittenArchive::patch_u32(std::uint64_t position, std::uint32_t value) {
    std::uint8_t word[4];
    store_u32(word, value);
    patch_bytes(position, word);
}

void WrittenArchive::patch_bytes(std::uint64_t position,
                                 std::span<const std::uint8_t> replacement) {
    // Subtracting avoids the overflow that position + size could have. In a 10-byte archive, 4
    // bytes at position 8 are refused because only 2 remain.
    if (position > bytes.size() || replacement.size() > bytes.size() - position) {
        throw std::out_of_range("WrittenArchive: patch past the end of the archive");
    }
    std::copy(replacement.begin(), replacement.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(position));
}

void WrittenArchive::patch_chain_u32(const BlockOffsets& blocks, std::uint32_t offset_in_data,
                                     std::uint32_t value) {
    std::uint8_t word[4];
    store_u32(word, value);
    // Goes byte by byte because a word can straddle two blocks: with 1022-byte blocks, 1018 of
    // them data, the word at 1016 has two bytes in each.
    for (std::uint32_t i = 0; i < 4; ++i) {
        patch_bytes(chain_position(blocks, offset_in_data + i), std::span(word + i, 1));
    }
}

// The recorded `blocks` keep the original path, so later chain patches still reach the blocks as
// they were placed, whatever the new link says.
void WrittenArchive::set_next_block(const BlockOffsets& blocks, std::size_t block_index,
                                    std::uint32_t value) {
    patch_u32(blocks.at(block_index), value);
}

void WrittenArchive::set_branch(std::size_t node, std::uint32_t branch_index, std::uint32_t value) {
    WrittenNode& written = nodes.at(node);
    patch_chain_u32(written.blocks, branch_offset(branch_index), value);
    written.branches.at(branch_index) = value;
}

// Leaves the recorded entries alone, so the count can be made larger or smaller than their number.
void WrittenArchive::set_node_count(std::size_t node, std::uint32_t count) {
    WrittenNode& written = nodes.at(node);
    patch_chain_u32(written.blocks, NODE_COUNT_OFFSET, count);
    written.count = count;
}

void WrittenArchive::set_node_entry(std::size_t node, std::uint32_t entry_index,
                                    const DatFileEntry& entry) {
    if (entry_index >= MAX_NODE_ENTRIES) {
        throw std::out_of_range("WrittenArchive: a node holds at most 61 entries");
    }
    WrittenNode& written = nodes.at(node);
    const std::uint32_t at = entry_offset(entry_index);
    patch_chain_u32(written.blocks, at + ENTRY_BIT_FLAGS_OFFSET, entry.bit_flags);
    patch_chain_u32(written.blocks, at + ENTRY_ID_OFFSET, entry.id);
    patch_chain_u32(written.blocks, at + ENTRY_OFFSET_OFFSET, entry.offset);
    patch_chain_u32(written.blocks, at + ENTRY_SIZE_OFFSET, entry.size);
    patch_chain_u32(written.blocks, at + ENTRY_TIMESTAMP_OFFSET, entry.timestamp);
    patch_chain_u32(written.blocks, at + ENTRY_VERSION_OFFSET, entry.version);
    // Skipped indexes get default entries in the record only. The node's count is not raised; that
    // takes a call to set_node_count.
    if (written.entries.size() <= entry_index) written.entries.resize(entry_index + 1);
    written.entries[entry_index] = entry;
}

// The archive's own block_size member stays as it was, so chain_position keeps following the real
// layout even if the new header names another size.
void WrittenArchive::set_header(const DatHeader& new_header) {
    if (bytes.size() < HEADER_END) {
        throw std::out_of_range("WrittenArchive: the archive ends before its header does");
    }
    write_header(bytes.data() + HEADER_OFFSET, new_header);
    header = new_header;
}

// Never lengthens the image. The header and the recorded blocks are kept, so they may describe
// bytes that are gone, and patching those throws.
void WrittenArchive::truncate(std::uint64_t length) {
    if (length < bytes.size()) bytes.resize(length);
}

}  // namespace marrowvale_test_support
