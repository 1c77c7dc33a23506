// SPDX-License-Identifier: MIT
#include <marrowvale_formats/header_fields.hpp>

#include <fmt/format.h>

namespace marrowvale_formats {

// Breaks an archive header into values ready for printing: the numbers in a fixed order with their
// field names, and the version bytes both as hex and as text. The names are views of string
// literals and the numbers are copies, so the array does not depend on the header staying alive.
std::array<std::pair<std::string_view, std::uint32_t>, 15> header_numbers_before_version(
    const marrowvale_dat::DatHeader& header) {
    return {{
        {"magic", header.magic},
        {"block_size", header.block_size},
        {"file_size", header.file_size},
        {"dataset", header.dataset},
        {"subset", header.subset},
        {"free_head", header.free_head},
        {"free_tail", header.free_tail},
        {"free_count", header.free_count},
        {"root_offset", header.root_offset},
        {"new_lru", header.new_lru},
        {"old_lru", header.old_lru},
        {"use_lru", header.use_lru},
        {"master_map_id", header.master_map_id},
        {"engine_version", header.engine_version},
        {"game_version", header.game_version},
    }};
}

VersionString version_string(const std::array<std::uint8_t, 16>& bytes) {
    VersionString parts;
    for (const std::uint8_t byte : bytes) {
        if (!parts.hex.empty()) parts.hex.push_back(' ');
        parts.hex += fmt::format("{:02X}", byte);
        // Bytes outside printable ASCII become a dot, which keeps one character per byte: 0x41
        // 0x00 gives "41 00" and "A.".
        parts.text.push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.');
    }
    return parts;
}

}  // namespace marrowvale_formats
