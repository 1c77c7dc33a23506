#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marrowvale_tool {

// A number as the command line gives it: "0x" or "0X" and hexadecimal digits, or decimal digits.
// Nothing else is accepted (no sign, no spaces, no suffix); values past `most` are refused.
std::optional<std::uint32_t> parse_number(std::string_view text, std::uint32_t most);

// A file id, 0 to 0xFFFFFFFF.
inline std::optional<std::uint32_t> parse_file_id(std::string_view text) {
    return parse_number(text, UINT32_MAX);
}

// A file type: the high byte of an id, 0 to 0xFF.
inline std::optional<std::uint8_t> parse_file_type(std::string_view text) {
    const auto value = parse_number(text, 0xFF);
    if (!value) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

inline std::uint8_t type_of(std::uint32_t id) { return static_cast<std::uint8_t>(id >> 24); }

// "0x09000001": how every id is printed.
std::string format_id(std::uint32_t id);

}  // namespace marrowvale_tool
