// SPDX-License-Identifier: MIT
#pragma once

// A motion table read from a file's bytes, with the tool's words when it cannot be read. Called
// without the GIL.

#include <marrowvale_dat/error.hpp>
#include <marrowvale_dat/file_type/motion_table.hpp>

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace marrowvale_python {

// Why a table could not be read: the reader's error, in the tool's words, and the position in the
// table's bytes where the read that failed began.
struct TableFailure {
    marrowvale_dat::DatError error;
    std::string message;
    std::uint64_t position = 0;
};

// Table `id`, read from `bytes` where they lie.
std::expected<marrowvale_dat::file_type::motion_table::MotionTable, TableFailure> read_motion_table(
    std::uint32_t id, std::span<const std::uint8_t> bytes);

// The motion table reader's words for a table that could not be read, with the tool's note when
// the id is not of a motion table: "... (file 0x01000001 has type 0x01, not 0x09)".
std::string table_failure_message(std::uint32_t id, const marrowvale_dat::ReadError& failure,
                                  std::uint64_t size);

}  // namespace marrowvale_python
