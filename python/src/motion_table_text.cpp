// SPDX-License-Identifier: MIT
#include "motion_table_text.hpp"

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <fmt/format.h>

#include <utility>

namespace marrowvale_python {

namespace motion_table = marrowvale_dat::file_type::motion_table;

// Parses a motion table from bytes already in memory and, on failure, packs the error with a
// readable message and the cursor's position. The id's type byte is compared only while wording a
// failure, so a mismatch does not by itself stop a parse.
std::string table_failure_message(std::uint32_t id, const marrowvale_dat::ReadError& failure,
                                  std::uint64_t size) {
    std::string message = motion_table::failure_message(id, failure, size);
    const std::uint32_t type = id >> 24;
    if (type != motion_table::FILE_TYPE) {
        message += fmt::format(" (file 0x{:08X} has type 0x{:02X}, not 0x{:02X})", id, type,
                               motion_table::FILE_TYPE);
    }
    return message;
}

std::expected<motion_table::MotionTable, TableFailure> read_motion_table(
    std::uint32_t id, std::span<const std::uint8_t> bytes) {
    auto cursor = marrowvale_dat::ByteCursor::borrowing(bytes);
    auto table = motion_table::MotionTable::read(cursor);
    if (!table) {
        return std::unexpected(TableFailure{
            marrowvale_dat::DatError(table.error()),
            table_failure_message(id, table.error(), cursor.bytes().size()), cursor.position()});
    }
    // Dereferencing the expected gives an lvalue, so without the move the whole table would be
    // copied.
    return std::move(*table);
}

}  // namespace marrowvale_python
