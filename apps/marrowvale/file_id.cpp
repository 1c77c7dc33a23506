/*
 * Turns text into a number no larger than a given bound, and prints ids in a form parse_number
 * reads back.
 */
#include <file_id.hpp>

#include <fmt/format.h>

#include <charconv>

namespace marrowvale_tool {

std::optional<std::uint32_t> parse_number(std::string_view text, std::uint32_t most) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    // from_chars would take a leading minus sign; only digits are numbers here.
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    // Wider than the result, so 0x100000000 parses whole and is then refused by `most`; text past
    // 64 bits sets `error`.
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // "12k" yields 12 without an error, but leaves `end` at the k, so it is refused.
    if (error != std::errc{} || end != text.data() + text.size() || value > most) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::string format_id(std::uint32_t id) { return fmt::format("0x{:08X}", id); }

}  // namespace marrowvale_tool
