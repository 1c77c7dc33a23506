// SPDX-License-Identifier: MIT
#include <marrowvale_dat/file_type/motion_table.hpp>

#include "../read_failure_words.hpp"

#include <fmt/format.h>

namespace marrowvale_dat::file_type::motion_table {

namespace {

// "offset 0x838"; every failure of the table's reader says where it was.
std::string offset_words(const ReadError& failure) {
    // The offset is optional and is dereferenced only when set; otherwise the fallback words keep
    // the sentence whole.
    return failure.offset ? fmt::format("offset 0x{:X}", *failure.offset)
                          : std::string("an unknown offset");
}

}  // namespace

std::string failure_message(std::uint32_t id, const ReadError& failure, std::uint64_t size) {
    // Running out of data gets its own wording, which gives the file's size beside the failing
    // offset, so a reader can compare the two.
    if (failure.cause.kind == error::IoErrorKind::UnexpectedEof) {
        return fmt::format(
            "motion table 0x{:08X} is cut short: a value at {} runs past the end of its {}{}", id,
            offset_words(failure), error::bytes_words(size), error::where_it_failed(failure));
    }
    // Other kinds take their words from the cause itself. The id is padded to eight hex digits, so
    // 0x1A prints as 0x0000001A.
    return fmt::format("motion table 0x{:08X} cannot be read at {}: {}{}", id,
                       offset_words(failure), error::io_words(failure.cause),
                       error::where_it_failed(failure));
}

}  // namespace marrowvale_dat::file_type::motion_table
