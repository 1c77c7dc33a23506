// SPDX-License-Identifier: MIT
#pragma once

// Which files ls, extract and verify work on: ids, ranges of ids, globs on the 8-digit form and
// types, as the command line gives them, found in the index.

#include <marrowvale_selections/file_id.hpp>

#include <marrowvale_dat/file_index.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marrowvale_selections {

struct SelectionElement {
    enum class Kind : std::uint8_t { Ids, Glob };
    Kind kind = Kind::Ids;
    std::string text;  // as given
    // Ids: the inclusive range; one id when they are equal. A type is the range of its ids.
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool is_type = false;
    std::optional<std::uint32_t> decimal{};  // of a single id given as 8 bare decimal digits
    std::string pattern{};                   // Glob: upper case, '*' and '?' as in the shell
};

// An id (any form parse_file_id takes), a range "FIRST-LAST" of two ids, or a glob on the
// 8-digit form ("0900*", "????0001"). The error is the message for the usage error.
MARROWVALE_SELECTIONS_EXPORT std::expected<SelectionElement, std::string> parse_selection_element(
    std::string_view text);

// The accepted forms of an element, for messages: "give an id as ...; a range as ...".
MARROWVALE_SELECTIONS_EXPORT std::string selection_forms();

// Every file of type `type`.
MARROWVALE_SELECTIONS_EXPORT SelectionElement type_element(std::uint8_t type,
                                                           std::string_view text);

// The elements of operands and --type options checked as the command line was parsed.
MARROWVALE_SELECTIONS_EXPORT std::vector<SelectionElement> parse_selection(
    std::span<const std::string> operands, std::span<const std::string> types);

struct ResolvedSelection {
    std::vector<marrowvale_dat::DatFileEntry> entries;  // ascending ids, each once
    std::vector<std::string> unmatched;  // a message for each element that matched no file
};

// The union of what the elements select; every file when there is none.
MARROWVALE_SELECTIONS_EXPORT ResolvedSelection resolve_selection(
    std::span<const SelectionElement> elements, const marrowvale_dat::FileIndex& files);

}  // namespace marrowvale_selections
