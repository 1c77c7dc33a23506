// SPDX-License-Identifier: MIT
#include <marrowvale_tool/parse_number.hpp>

#include <algorithm>
#include <charconv>

namespace marrowvale_tool {

// Accepts a text only if it is wholly decimal digits and at most `most`; signs, blanks and empty
// text are refused before from_chars runs.
std::optional<std::uint32_t> parse_number(std::string_view text, std::uint32_t most) {
    const auto is_decimal_digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || !std::ranges::all_of(text, is_decimal_digit)) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing into 64 bits keeps 4294967296 from wrapping to 0; longer overflows set `error`.
    if (error != std::errc{} || end != text.data() + text.size() || value > most) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace marrowvale_tool
