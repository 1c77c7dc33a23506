// SPDX-License-Identifier: MIT
#include <marrowvale_dat/file_type/motion_table.hpp>

#include "../read_failure_words.hpp"

#include <fmt/format.h>

namespace marrowvale_dat::file_type::motion_table {

std::string failure_message(std::uint32_t id, const ReadError& failure, std::uint64_t size,
                            std::uint64_t position) {
    if (failure.cause.kind == error::IoErrorKind::UnexpectedEof) {
        return fmt::format(
            "motion table 0x{:08X} is cut short: a value at offset 0x{:X} runs past the end of "
            "its {}{}",
            id, position, error::bytes_words(size), error::where_it_failed(failure));
    }
    return fmt::format("motion table 0x{:08X} cannot be read at offset 0x{:X}: {}{}", id, position,
                       error::io_words(failure.cause), error::where_it_failed(failure));
}

}  // namespace marrowvale_dat::file_type::motion_table
