// SPDX-License-Identifier: MIT
#pragma once

// Which files a program works on (ls, extract and verify do): ids, ranges of ids, globs on the
// 8-digit form and types, as a command line gives them, found in the index.

#include <marrowvale_selections/file_id.hpp>

#include <marrowvale_dat/file_index.hpp>

#include <cstddef>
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

// A type as --type gives it (any form parse_file_type takes): every file of that type. The error
// is the message for the usage error.
MARROWVALE_SELECTIONS_EXPORT std::expected<SelectionElement, std::string> parse_type_element(
    std::string_view text);

// What a selection names: the union of what its elements select.
struct Selection {
    std::vector<SelectionElement> elements;
};

// The selection that `elements` (ids, ranges and globs) and `types` (as --type gives them) name,
// in that order. The error is the message of the first text that names nothing.
MARROWVALE_SELECTIONS_EXPORT std::expected<Selection, std::string> parse_selection(
    std::span<const std::string> elements, std::span<const std::string> types = {});

// An element that selected no file.
struct UnmatchedElement {
    std::size_t element = 0;  // its place among the selection's elements
    // Of an id given as 8 bare decimal digits: the file their decimal reading names, when the
    // archive has one, which is what was likely meant.
    std::optional<std::uint32_t> decimal_match{};
    std::string message{};  // "0x0D000004 matches no file in the archive", or the decimal hint
};

struct ResolvedSelection {
    std::vector<marrowvale_dat::DatFileEntry> entries;  // ascending ids, each once
    std::vector<UnmatchedElement> unmatched;            // in the order of the elements
};

// The files `selection` selects (every file when it has no element), less those `excluded`
// selects: an exclusion is a second selection subtracted from the first, which excludes nothing
// when it has no element, and an element of it that matches no file is no error.
MARROWVALE_SELECTIONS_EXPORT ResolvedSelection
resolve_selection(const Selection& selection, const marrowvale_dat::FileIndex& files,
                  const Selection& excluded = {});

}  // namespace marrowvale_selections
