// SPDX-License-Identifier: MIT
#pragma once

// Texts and paths as debug forms and messages show them: between double quotes, with everything
// that would not read back as itself escaped.

#include <marrowvale_common/export.hpp>

#include <string>
#include <string_view>

namespace marrowvale_common {

// Appends text with the delimiter and '\' escaped by a backslash; a newline, tab, carriage return
// and NUL as \n, \t, \r and \0; the other control characters (U+0001 to U+001F, U+007F, and
// U+0080 to U+009F) as \u{1b} or \u{85}; and each byte that is not part of well-formed UTF-8 as
// \xff. Everything else, the rest of UTF-8 included, is appended as it is.
MARROWVALE_COMMON_EXPORT void append_escaped(std::string& out, std::string_view text, char delimiter);

// "text" with append_escaped's escapes: quote("a\"b\n") is "\"a\\\"b\\n\"".
MARROWVALE_COMMON_EXPORT std::string quote(std::string_view text);

}  // namespace marrowvale_common
