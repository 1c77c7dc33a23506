// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_selections/export.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marrowvale_selections {

// A file id as the command line gives it, in hexadecimal as the program prints it.
struct GivenId {
    std::uint32_t id = 0;
    // Eight bare decimal digits read as hex, as "16777217": their decimal reading, which is what
    // someone used to decimal ids may have meant.
    std::optional<std::uint32_t> decimal{};
};

// "0x" or "0X" and 1 to 8 hexadecimal digits; exactly 8 hexadecimal digits, the form of file
// names; or a path whose last part is such a file name, "XXXXXXXX.bin".
MARROWVALE_SELECTIONS_EXPORT std::optional<GivenId> parse_file_id(std::string_view text);

// The accepted forms of an id, for messages.
inline constexpr std::string_view ID_FORMS =
    "0x and 1 to 8 hexadecimal digits (0x9000001), exactly 8 hexadecimal digits (09000001) or a "
    "path ending in XXXXXXXX.bin (out/09/09000001.bin); ids are hexadecimal, never decimal";

// A file type, the high byte of an id: "0x" and 1 or 2 hexadecimal digits, or 1 or 2 of them.
MARROWVALE_SELECTIONS_EXPORT std::optional<std::uint8_t> parse_file_type(std::string_view text);

inline std::uint8_t type_of(std::uint32_t id) { return static_cast<std::uint8_t>(id >> 24); }

// "0x09000001": how every id is printed.
MARROWVALE_SELECTIONS_EXPORT std::string format_id(std::uint32_t id);

// "0x16777217 is not in the archive (ids are hexadecimal; decimal 16777217 is 0x01000001)".
MARROWVALE_SELECTIONS_EXPORT std::string decimal_hint_message(const GivenId& given);

}  // namespace marrowvale_selections
