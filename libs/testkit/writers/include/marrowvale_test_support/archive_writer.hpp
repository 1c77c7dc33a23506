// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/format.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace marrowvale_test_support {

using marrowvale_dat::DatFileEntry;
using marrowvale_dat::DatHeader;
using marrowvale_dat::format::BRANCH_COUNT;
using marrowvale_dat::format::MAX_NODE_ENTRIES;

// One file to put in an archive.
struct FileSpec {
    std::uint32_t id{};
    std::vector<std::uint8_t> bytes{};  // the content
    // Store compress_lrs(bytes) and set COMPRESSED. When false, `bytes` are stored as they are
    // and `bit_flags` is written as given, so COMPRESSED there stores a hand-made stream.
    bool compress = false;
    std::uint32_t bit_flags = 0;  // ORed into the entry's bit_flags
    std::uint32_t timestamp = 0;
    std::uint32_t version = 0;
    // Written into the entry instead of the chain's first block / the stored length (damage).
    std::optional<std::uint32_t> entry_offset{};
    std::optional<std::uint32_t> entry_size{};
    // An alias: no chain of its own, the entry takes the offset, size and flags of the chain of the
    // file added `chain_of`-th (earlier, and with a chain of its own); `bytes` and `compress` are
    // unused, `bit_flags` is ORed in.
    std::optional<std::size_t> chain_of{};
};

enum class BlockLayout : std::uint8_t {
    Contiguous,  // every chain's blocks one after the other
    Scattered,   // all blocks of all chains in a seeded shuffle: chains jump back and forth
};

// The shape of the directory tree the writer builds: a B-tree over the files sorted by id.
struct TreeShape {
    std::uint32_t leaf_entries = MAX_NODE_ENTRIES;   // most entries in a leaf, 1..61
    std::uint32_t inner_entries = MAX_NODE_ENTRIES;  // most entries in an inner node, 1..61;
                                                     // it has one child more than entries
};

// Distinct non-zero values in every field, so that a test sees each one kept in its place.
DatHeader default_header();

struct ArchiveOptions {
    // Also the header's block_size. With 0 to 4, where a block carries no data or wraps the data
    // length, each chain is written as one block: a next-block word of 0 and then all its data.
    std::uint32_t block_size = 1024;
    BlockLayout layout = BlockLayout::Contiguous;
    std::uint64_t seed = 0x5EED;  // of the Scattered shuffle
    TreeShape tree{};             // of the tree built when no node is added by hand
    // Written as given except block_size, root_offset and file_size (the archive's length),
    // which the writer fills in; WrittenArchive::set_header overrides those afterwards.
    DatHeader header = default_header();
    // Fill of bytes 0..319; a non-zero pattern when absent.
    std::optional<std::uint8_t> prefix_fill{};
};

// Handles to what was added to an ArchiveWriter; `index` is also the index in WrittenArchive.
struct FileRef { std::size_t index; };
struct NodeRef { std::size_t index; };
struct RawWord { std::uint32_t value; };

// A branch word of a hand-made node: none (0), the offset of a node, or any value.
using BranchWord = std::variant<std::monostate, NodeRef, RawWord>;
// An entry of a hand-made node: a file's own entry, or an entry written as given.
using NodeEntry = std::variant<FileRef, DatFileEntry>;

struct NodeSpec {
    std::array<BranchWord, BRANCH_COUNT> branches{};
    std::vector<NodeEntry> entries{};      // at most 61: that is all a node holds
    std::optional<std::uint32_t> count{};  // written as n instead of entries.size() (e.g. 62)
};

// A chain as written: the offset of each block, the first being where the chain starts.
using BlockOffsets = std::vector<std::uint32_t>;

struct WrittenFile {
    DatFileEntry entry{};           // as written into the directory (overrides applied)
    BlockOffsets blocks{};          // blocks.front() is where the chain starts
    std::uint32_t stored_length{};  // bytes in the chain: the compressed length when compressed
};

struct WrittenNode {
    BlockOffsets blocks{};                               // blocks.front() is the node's offset
    std::array<std::uint32_t, BRANCH_COUNT> branches{};  // as written
    std::uint32_t count{};                               // n as written
    std::vector<DatFileEntry> entries{};                 // as written

    std::uint32_t offset() const { return blocks.front(); }
};

// A whole archive image with everything needed to find or damage any part of it.
struct WrittenArchive {
    std::vector<std::uint8_t> bytes{};
    DatHeader header{};                // as written
    std::uint32_t block_size{};        // the block size the chains were laid out with
    std::vector<WrittenFile> files{};  // by FileRef index
    std::vector<WrittenNode> nodes{};  // by NodeRef index
    std::size_t root{};                // index of the root node

    // Writes the bytes to `path`, replacing any file there; throws std::runtime_error on failure.
    void write_to(const std::filesystem::path& path) const;

    // Absolute position of byte `offset_in_data` of a chain's data, following its blocks (the
    // last block holds everything past the earlier ones).
    std::uint64_t chain_position(const BlockOffsets& blocks, std::uint32_t offset_in_data) const;

    // Damage helpers; each throws std::out_of_range when a position lies past the bytes.
    void patch_u32(std::uint64_t position, std::uint32_t value);
    void patch_bytes(std::uint64_t position, std::span<const std::uint8_t> replacement);
    // A little-endian word at `offset_in_data` of a chain, byte by byte through its blocks.
    void patch_chain_u32(const BlockOffsets& blocks, std::uint32_t offset_in_data,
                         std::uint32_t value);
    // The next-block word of a chain's block `block_index`.
    void set_next_block(const BlockOffsets& blocks, std::size_t block_index, std::uint32_t value);
    // Node fields, in the bytes and in `nodes`.
    void set_branch(std::size_t node, std::uint32_t branch_index, std::uint32_t value);
    void set_node_count(std::size_t node, std::uint32_t count);
    void set_node_entry(std::size_t node, std::uint32_t entry_index, const DatFileEntry& entry);
    // Rewrites the 80 header bytes (the archive must reach offset 400) and `header`.
    void set_header(const DatHeader& new_header);
    // Cuts the archive to `length` bytes (no-op when it is shorter already).
    void truncate(std::uint64_t length);
};

// Builds an archive in memory. Add files, optionally nodes, then write(). Without any node, write()
// builds a tree over all files with options.tree and makes it the root. With nodes, the root is
// the first node added; files that no node lists are still written, but are not in the directory.
class ArchiveWriter {
public:
    explicit ArchiveWriter(ArchiveOptions options = {});

    // Compresses now when asked, so that write() only lays out and copies. Throws
    // std::invalid_argument for a chain_of that names no earlier file with a chain of its own.
    FileRef add_file(FileSpec file);
    NodeRef add_node(NodeSpec node = {});
    // Valid until the next add_node or add_tree.
    NodeSpec& node(NodeRef ref) { return nodes_.at(ref.index); }
    // Builds a B-tree of `shape` over `files` (sorted by id, order kept among equal ids) and
    // returns its root; its nodes can be hung under hand-made ones.
    NodeRef add_tree(std::span<const FileRef> files, TreeShape shape);

    const ArchiveOptions& options() const { return options_; }
    std::size_t file_count() const { return files_.size(); }

    // Throws std::invalid_argument for a node of more than 61 entries, a reference to nothing or
    // a bad tree shape, and std::length_error when the archive would pass 4 GiB.
    WrittenArchive write() const;

private:
    struct StoredFile {
        DatFileEntry entry;  // offset and size filled in at write() unless overridden
        bool offset_overridden = false;
        bool size_overridden = false;
        std::optional<std::size_t> chain_of;
        std::vector<std::uint8_t> stored;
    };

    ArchiveOptions options_;
    std::vector<StoredFile> files_;
    std::vector<NodeSpec> nodes_;
};

// The usual case in one call: every file in a tree of options.tree.
WrittenArchive write_archive(std::vector<FileSpec> files, ArchiveOptions options = {});

}  // namespace marrowvale_test_support
