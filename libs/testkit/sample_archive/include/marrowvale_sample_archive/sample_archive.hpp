// SPDX-License-Identifier: MIT
#pragma once

// The synthetic sample archive: what the inspection runs on when the user has no archive of their
// own, and what benchmarks read. Everything in it is made here, deterministically from a seed.

#include <marrowvale_dat/file_type/motion_table.hpp>
#include <marrowvale_test_support/archive_writer.hpp>

#include <motion_table_report/header.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace marrowvale_sample_archive {

using marrowvale_dat::file_type::motion_table::MotionTable;
using marrowvale_test_support::FileSpec;
using marrowvale_test_support::WrittenArchive;

using motion_table_report::HUMAN_MOTION_TABLE_ID;

inline constexpr std::uint32_t SAMPLE_BLOCK_SIZE = 1024;
inline constexpr std::uint32_t DEFAULT_FILE_COUNT = 5000;
// About 1.3 GB of archive; well inside the 4 GiB that 32-bit offsets reach.
inline constexpr std::uint32_t MAX_FILE_COUNT = 400'000;

// A table shaped like a human character's: 17 stances with cycles (and one more known only by its
// style default), hundreds of cycles and modifiers, thousands of links, swing and spell-gesture
// transitions, a few unnamed substates and empty link groups. The same seed gives an equal table.
MotionTable human_like_motion_table(std::uint64_t seed = 1);

// How the directory is laid out. Every block of every chain, nodes' and files' alike, lies at a
// seeded random place in either; they differ in how full the nodes are.
enum class DirectoryLayout : std::uint8_t {
    // Nodes part full, as in a tree grown by splits (about 47 entries a node).
    Compact,
    // Nodes about a third full, so three times as many of them, each block of each far from the
    // others: the walk's worst case among sound archives of a given size.
    Scattered,
};

// Where the blocks of the files' chains lie. Nodes' blocks lie the same way as the files'.
enum class ChainOrder : std::uint8_t {
    // All blocks of all chains in a seeded shuffle: each step of a chain jumps anywhere.
    Shuffled,
    // Nodes first, then the files one after another in ascending id order, each chain's blocks
    // consecutive: what a writer that only appends leaves.
    Forward,
};

inline constexpr std::uint32_t DEFAULT_SHARED_REST_BYTES = 30u << 20;
// Entries of the archives whose entries share bytes: a few hundred MB of heads at most.
inline constexpr std::uint32_t MAX_SHARING_ENTRIES = MAX_FILE_COUNT;
inline constexpr std::uint32_t MAX_SHARED_REST_BYTES = 1u << 30;
// Blocks of the one chain that every entry of an alias archive names.
inline constexpr std::uint32_t ALIAS_CHAIN_BLOCKS = 100;
// The ids of the entries of either archive of shared bytes: consecutive from this one.
inline constexpr std::uint32_t FIRST_SHARING_ID = 0x0A00'0001;

struct SampleOptions {
    std::uint32_t file_count = DEFAULT_FILE_COUNT;  // 1..MAX_FILE_COUNT, the motion tables included
    std::uint64_t seed = 1;
    DirectoryLayout layout = DirectoryLayout::Compact;
    bool stored = false;  // every file stored as it is: none compressed
    ChainOrder chains = ChainOrder::Shuffled;

    // Archives of entries that share bytes, instead of the sample files (file_count, stored and
    // chains unused then; at most one of the two counts non-zero). Both are laid forward.
    //
    // This many entries, each a block of its own data whose next-block word leads to one block
    // whose next-block word is 0, so that each reads the same shared_rest_bytes from there on.
    // The rest belongs to no entry of its own: the directory lists the heads only.
    std::uint32_t shared_rest_entries = 0;
    std::uint32_t shared_rest_bytes = DEFAULT_SHARED_REST_BYTES;  // 1..MAX_SHARED_REST_BYTES
    // This many entries, equal but for their ids, on one sound chain of ALIAS_CHAIN_BLOCKS blocks.
    std::uint32_t alias_entries = 0;
};

// Why `options` make no archive, or nothing when they make one.
std::expected<void, std::string> check_options(const SampleOptions& options);

// The archive's files, in no particular order: the human table 0x09000001 (compressed), other
// creatures' smaller tables 0x09000002 onwards (one per 125 files), and assets of the types 0x01,
// 0x02, 0x03, 0x05, 0x06, 0x0A and 0x0D from a few hundred bytes to a few hundred KB, some of
// them compressed unless options.stored. Every file begins with its own id. Throws
// std::invalid_argument for a file count outside 1..MAX_FILE_COUNT.
std::vector<FileSpec> sample_files(const SampleOptions& options);

// sample_files in a directory tree of part-full nodes (three levels from 1,519 files on, four from
// 47,089), blocks of SAMPLE_BLOCK_SIZE bytes laid as options.chains says; or the archive of shared
// bytes the options ask for. The same options give the same bytes. Throws std::invalid_argument
// for options that check_options refuses.
WrittenArchive build_sample_archive(const SampleOptions& options);

// What an archive holds, told from the writer's record of it.
struct SampleSummary {
    std::uint32_t file_count{};  // entries in the directory
    std::uint32_t motion_table_count{};
    std::uint32_t compressed_count{};
    std::uint32_t directory_depth{};  // levels of nodes from the root to the deepest leaf
    std::uint32_t block_size{};
    std::uint64_t archive_bytes{};
};

SampleSummary summarize(const WrittenArchive& archive);

// Builds the archive and writes it to `path` only: first to a fresh temporary file beside it, then
// renamed over `path`, so that no reader ever sees a partly written archive there. The error is a
// message naming the path and the cause.
std::expected<SampleSummary, std::string> write_sample_archive(const std::filesystem::path& path,
                                                               const SampleOptions& options);

}  // namespace marrowvale_sample_archive
