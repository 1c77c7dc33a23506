// SPDX-License-Identifier: MIT
#pragma once

// Strict UTF-8: the shortest form only, no surrogates, nothing above U+10FFFF.

#include <marrowvale_common/export.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace marrowvale_common {

struct Utf8Sequence {
    char32_t code_point;
    std::size_t length;  // in bytes, 1 to 4
};

// The well-formed sequence at the start of text, or nothing when text is empty or begins with a
// byte that does not start one (a stray continuation byte, a sequence cut short, an overlong form,
// a surrogate, a code point above U+10FFFF).
MARROWVALE_COMMON_EXPORT std::optional<Utf8Sequence> decode_utf8(std::string_view text);

MARROWVALE_COMMON_EXPORT bool is_valid_utf8(std::string_view text);

}  // namespace marrowvale_common
