// SPDX-License-Identifier: MIT
#include <marrowvale_tool/entry_selection.hpp>

#include <marrowvale_tool/glob_match.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace marrowvale_tool {

namespace {

using marrowvale_dat::DatFileEntry;

// The width of an id in digits, shared by the check on a glob's length and the buffer an id is
// formatted into; the "{:08X}" in resolve_selection has to agree with it.
constexpr std::size_t ID_DIGITS = 8;

bool is_wildcard(char c) { return c == '*' || c == '?'; }

// The glob as it is matched: upper case, each run of '*' one star, which matches the same. So a
// pattern of any length is matched in no more steps than one of 17 characters.
std::string glob_pattern(std::string_view digits) {
    std::string pattern;
    for (const char c : digits) {
        // is_glob lets at most 8 characters other than '*' through, so with runs folded at most 9
        // stars stand around them: 17 in all. '09**FF' becomes '09*FF'.
        if (c == '*' && pattern.ends_with('*')) continue;
        // Upper case because ids are formatted with upper-case digits before the match. The cast
        // keeps a negative char out of toupper, which is undefined for it.
        pattern.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return pattern;
}

// Hexadecimal digits, '*' and '?', at least one wildcard, and no more than 8 other characters
// (exactly 8 with '?' alone): a pattern that can match an id's 8 digits.
bool is_glob(std::string_view text) {
    if (!std::ranges::any_of(text, is_wildcard)) return false;
    const bool all_allowed = std::ranges::all_of(text, [](char c) {
        return is_wildcard(c) || std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
    if (!all_allowed) return false;
    const auto fixed =
        static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return c != '*'; }));
    return text.contains('*') ? fixed <= ID_DIGITS : fixed == ID_DIGITS;
}

std::string not_an_element(std::string_view text) {
    return fmt::format("'{}' is not a file id, range or glob: {}", text, selection_forms());
}

// An id of a range: any form but a path.
std::optional<std::uint32_t> range_end(std::string_view text) {
    if (text.contains('/')) return std::nullopt;
    const auto given = parse_file_id(text);
    if (!given) return std::nullopt;
    // Only the id is kept, so a range carries no decimal reading and never gets the decimal hint.
    return given->id;
}

std::string unmatched_message(const SelectionElement& element,
                              const marrowvale_dat::FileIndex& files) {
    if (element.kind == SelectionElement::Kind::Glob) {
        return fmt::format("'{}' matches no file in the archive", element.text);
    }
    // Tested before the bounds: a type is stored as a range of ids too, and would otherwise be
    // reported as one the user never typed.
    if (element.is_type) {
        return fmt::format("--type 0x{:02X} matches no file in the archive",
                           type_of(element.first));
    }
    if (element.first == element.last) {
        // The hint is given only when the decimal reading is the id of a file in the archive.
        if (element.decimal && files.find(*element.decimal) != nullptr) {
            return decimal_hint_message({element.first, element.decimal});
        }
        return fmt::format("{} matches no file in the archive", format_id(element.first));
    }
    return fmt::format("{}-{} matches no file in the archive", format_id(element.first),
                       format_id(element.last));
}

}  // namespace

std::string selection_forms() {
    return fmt::format(
        "give an id as {}; a range as 0x09000000-0x0900FFFF; or a glob on the 8 digits, with * "
        "and ?, as '0900*' or '0x0900*'",
        ID_FORMS);
}

// The forms are tried in order: single id, glob, range. A glob admits no '-', so a range with a
// wildcard in it fails as a glob and then at its ends.
std::expected<SelectionElement, std::string> parse_selection_element(std::string_view text) {
    if (const auto given = parse_file_id(text)) {
        return SelectionElement{.kind = SelectionElement::Kind::Ids,
                                .text = std::string(text),
                                .first = given->id,
                                .last = given->id,
                                .decimal = given->decimal};
    }
    // A glob may carry the "0x" that ls prints before the digits.
    const std::string_view digits =
        text.starts_with("0x") || text.starts_with("0X") ? text.substr(2) : text;
    if (is_glob(digits)) {
        // The text stays as typed, for messages, while the pattern loses its "0x", since ids are
        // matched as bare digits.
        return SelectionElement{.kind = SelectionElement::Kind::Glob,
                                .text = std::string(text),
                                .pattern = glob_pattern(digits)};
    }
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::unexpected(not_an_element(text));
    const auto first = range_end(text.substr(0, dash));
    const auto last = range_end(text.substr(dash + 1));
    if (!first || !last) return std::unexpected(not_an_element(text));
    // Equal ends pass, as a range of one id.
    if (*first > *last) {
        return std::unexpected(
            fmt::format("'{}' is not a range: its first id, {}, is above its "
                        "last, {}",
                        text, format_id(*first), format_id(*last)));
    }
    return SelectionElement{.kind = SelectionElement::Kind::Ids,
                            .text = std::string(text),
                            .first = *first,
                            .last = *last};
}

// The type is the id's high byte, so 0x09 covers 0x09000000 to 0x09FFFFFF, both included.
SelectionElement type_element(std::uint8_t type, std::string_view text) {
    constexpr std::uint32_t LOW_BITS = 0x00FFFFFF;
    const std::uint32_t first = static_cast<std::uint32_t>(type) << 24;
    return SelectionElement{.kind = SelectionElement::Kind::Ids,
                            .text = std::string(text),
                            .first = first,
                            .last = first | LOW_BITS,
                            .is_type = true};
}

// Operands come before types, whatever their order on the command line. Text that does not parse
// adds no element, and its error message is dropped here.
std::vector<SelectionElement> parse_selection(std::span<const std::string> operands,
                                              std::span<const std::string> types) {
    std::vector<SelectionElement> elements;
    for (const std::string& text : operands) {
        if (auto element = parse_selection_element(text)) elements.push_back(std::move(*element));
    }
    for (const std::string& text : types) {
        if (const auto type = parse_file_type(text)) elements.push_back(type_element(*type, text));
    }
    return elements;
}

// Elements only mark positions in `chosen`, and the entries are collected afterwards, so a file
// matched by several elements comes out once and the result keeps ascending ids. Unmatched
// messages follow the order of the elements.
ResolvedSelection resolve_selection(std::span<const SelectionElement> elements,
                                    const marrowvale_dat::FileIndex& files) {
    const std::span<const DatFileEntry> all = files.entries();  // ascending ids
    if (elements.empty()) return {{all.begin(), all.end()}, {}};
    std::vector<bool> chosen(all.size(), false);
    ResolvedSelection resolved;
    for (const SelectionElement& element : elements) {
        // Set even for files an earlier element already chose, so an overlapping element is not
        // reported as unmatched.
        bool matched = false;
        if (element.kind == SelectionElement::Kind::Ids) {
            // The binary search relies on the ascending ids. The loop then walks entries rather
            // than id values, so gaps cost nothing and a last id of 0xFFFFFFFF cannot overflow.
            auto entry = std::ranges::lower_bound(all, element.first, {}, &DatFileEntry::id);
            for (; entry != all.end() && entry->id <= element.last; ++entry) {
                chosen[static_cast<std::size_t>(entry - all.begin())] = true;
                matched = true;
            }
        } else {
            // Exactly 8 characters with no terminator, so the length is passed along with the
            // pointer. Each id fills all 8, leaving nothing of the one before.
            std::array<char, ID_DIGITS> digits{};
            // A glob may begin with a wildcard, so its matches need not be adjacent and every
            // entry is tested.
            for (std::size_t i = 0; i < all.size(); ++i) {
                fmt::format_to_n(digits.data(), digits.size(), "{:08X}", all[i].id);
                if (glob_matches(element.pattern, {digits.data(), digits.size()})) {
                    chosen[i] = true;
                    matched = true;
                }
            }
        }
        if (!matched) resolved.unmatched.push_back(unmatched_message(element, files));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (chosen[i]) resolved.entries.push_back(all[i]);
    }
    return resolved;
}

}  // namespace marrowvale_tool
