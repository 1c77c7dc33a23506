// SPDX-License-Identifier: MIT
#pragma once

// The archives the cases hand to the program, made by our own writer, with what each file holds.

#include <marrowvale_dat/file_type/motion_table.hpp>
#include <marrowvale_test_support/archive_writer.hpp>
#include <marrowvale_test_support/temp_path.hpp>

#include <motion_table_report/header.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace marrowvale_tool_test {

using marrowvale_test_support::FileSpec;
using marrowvale_test_support::WrittenArchive;

// Files of the sound archive, each there for a reason.
inline constexpr std::uint32_t BINARY_ID = 0x01000001;      // 3,000 bytes over several blocks
inline constexpr std::uint32_t COMPRESSED_ID = 0x01000002;  // compressed text
inline constexpr std::uint32_t SHORT_STREAM_ID = 0x03000001;  // declares 1,000 bytes, yields 6
// The human-like table, compressed.
inline constexpr std::uint32_t HUMAN_TABLE_ID = motion_table_report::HUMAN_MOTION_TABLE_ID;
inline constexpr std::uint32_t CREATURE_TABLE_ID = 0x09000002;  // a small table, stored
inline constexpr std::uint32_t TEXT_ID = 0x0A000001;          // a line of text
inline constexpr std::uint32_t EMPTY_ID = 0x0D000003;         // no bytes at all
// Added in the damaged archive.
inline constexpr std::uint32_t LOST_CHAIN_ID =
    0x02000001;  // compressed; its chain starts past the end
inline constexpr std::uint32_t CUT_TABLE_ID = 0x09000003;   // a table cut after 10 bytes
inline constexpr std::uint32_t CUT_VELOCITY_ID = 0x09000004;  // a table cut inside a velocity
// Added in the sharing archive.
inline constexpr std::uint32_t ALIAS_ID = 0x01000003;    // BINARY_ID's entry under another id
inline constexpr std::uint32_t OVERLAP_ID = 0x01000004;  // 1,500 bytes from BINARY_ID's 2nd block
inline constexpr std::uint32_t LOST_CHAIN_OFFSET = 0x7FFFFF00;
inline constexpr std::uint32_t LOST_CHAIN_STORED_SIZE = 12;

// An archive written to a temporary file, with the files it was made from.
struct ToolArchive {
    std::unique_ptr<marrowvale_test_support::TempFile> file;
    WrittenArchive written;
    std::vector<FileSpec> specs;

    std::string path() const { return file->path().string(); }
    std::uint64_t length() const { return written.bytes.size(); }
    // The bytes the program gives for `id`: decompressed, or as stored with `raw`.
    std::vector<std::uint8_t> content(std::uint32_t id, bool raw = false) const;
    // Ids in ascending order.
    std::vector<std::uint32_t> ids() const;
    const marrowvale_dat::DatFileEntry& entry(std::uint32_t id) const;
};

ToolArchive sound_archive();
// The sound files and the three damaged ones.
ToolArchive damaged_archive();
// The synthetic sample archive of `file_count` files: scattered blocks, a deep directory, files
// of many types, compressed and not. Enough work for several threads.
ToolArchive sample_archive(std::uint32_t file_count);
// The sound files, an alias of BINARY_ID and a file that overlaps it.
ToolArchive sharing_archive();
// A valid archive without a single file.
ToolArchive empty_archive();
// These files, stored as the sound archive's are.
ToolArchive archive_of_files(std::vector<FileSpec> specs);
// Bytes written as they are: a file too short for a header, a directory that runs off the end.
ToolArchive archive_of_bytes(std::vector<std::uint8_t> bytes);

// The small table stored as CREATURE_TABLE_ID.
marrowvale_dat::file_type::motion_table::MotionTable creature_table();

}  // namespace marrowvale_tool_test
