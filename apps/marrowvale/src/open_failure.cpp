// SPDX-License-Identifier: MIT
#include "open_failure.hpp"

#include <fmt/format.h>

#include <optional>

namespace marrowvale_tool {

namespace {

// What in the header cannot fit a file of `length` bytes, if anything.
std::optional<std::string> misfit(const marrowvale_dat::DatHeader& header, std::uint64_t length) {
    // A root_offset of 0 is an empty directory, whatever the file's length.
    if (header.root_offset != 0 && header.root_offset >= length) {
        return fmt::format("root_offset 0x{:08X} beyond the file's {} bytes", header.root_offset,
                           length);
    }
    if (header.block_size > length) {
        return fmt::format("block_size 0x{:08X} larger than the file's {} bytes", header.block_size,
                           length);
    }
    return std::nullopt;
}

}  // namespace

std::string open_failure_message(const marrowvale_dat::DatError& error,
                                 const marrowvale_dat::DatHeader* header, std::uint64_t length) {
    std::string message = marrowvale_dat::error::message(error);
    if (header == nullptr) return message;
    if (const auto what = misfit(*header, length)) {
        message +=
            fmt::format("; not an archive of this kind, or its header is damaged ({})", *what);
    }
    return message;
}

}  // namespace marrowvale_tool
