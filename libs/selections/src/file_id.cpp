// SPDX-License-Identifier: MIT
#include <marrowvale_selections/file_id.hpp>

#include <marrowvale_selections/file_name.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace marrowvale_selections {

namespace {

// Turns command-line text into 32-bit ids or 8-bit types, and prints ids back. The parsers check
// length and digits before they convert, so the conversion itself reports no failure. An id is
// tried as prefixed hexadecimal, then as a file name, then as eight bare digits, the one form that
// can also carry a decimal reading.
bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// `digits` (only hexadecimal ones, checked by the caller) read in `base`.
std::uint32_t value_of(std::string_view digits, int base) {
    std::uint32_t value = 0;
    // The error code is ignored because callers pass at most 8 digits: neither 0xFFFFFFFF nor
    // 99999999 overflows 32 bits.
    std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    return value;
}

// "0x" and 1 to `most_digits` hexadecimal digits.
std::optional<std::uint32_t> prefixed_hex(std::string_view text, std::size_t most_digits) {
    if (!text.starts_with("0x") && !text.starts_with("0X")) return std::nullopt;
    text.remove_prefix(2);
    // Without the digit check, from_chars would stop at the first bad character and take
    // 0x0900000G for 0x00900000.
    if (text.empty() || text.size() > most_digits || !std::ranges::all_of(text, is_hex_digit)) {
        return std::nullopt;
    }
    return value_of(text, 16);
}

}  // namespace

std::optional<GivenId> parse_file_id(std::string_view text) {
    if (auto id = prefixed_hex(text, FILE_NAME_DIGITS)) return GivenId{*id};
    // A file name as extract writes it, alone or as the last part of a path.
    const std::size_t slash = text.rfind('/');
    if (slash != std::string_view::npos || text.ends_with(FILE_NAME_SUFFIX)) {
        const auto id = id_of_file_name(text.substr(slash + 1));  // npos + 1 is 0
        if (!id) return std::nullopt;
        return GivenId{*id};
    }
    if (text.size() != FILE_NAME_DIGITS || !std::ranges::all_of(text, is_hex_digit)) {
        return std::nullopt;
    }
    GivenId given{value_of(text, 16)};
    // 16777217 becomes id 0x16777217 with decimal 0x01000001; 0A000001 contains a letter, so it
    // gets no decimal reading.
    if (std::ranges::all_of(text, is_decimal_digit)) given.decimal = value_of(text, 10);
    return given;
}

std::optional<std::uint8_t> parse_file_type(std::string_view text) {
    constexpr std::size_t TYPE_DIGITS = 2;
    std::optional<std::uint32_t> value = prefixed_hex(text, TYPE_DIGITS);
    if (!value && !text.empty() && text.size() <= TYPE_DIGITS &&
        std::ranges::all_of(text, is_hex_digit)) {
        value = value_of(text, 16);
    }
    if (!value) return std::nullopt;
    // At most two digits got this far, so the cast drops nothing.
    return static_cast<std::uint8_t>(*value);
}

std::string format_id(std::uint32_t id) { return fmt::format("0x{:08X}", id); }

std::string decimal_hint_message(const GivenId& given) {
    return fmt::format("{} is not in the archive (ids are hexadecimal; decimal {} is {})",
                       format_id(given.id), given.decimal.value_or(0),
                       format_id(given.decimal.value_or(0)));
}

}  // namespace marrowvale_selections
