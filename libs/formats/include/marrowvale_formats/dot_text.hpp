// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_formats/export.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace marrowvale_formats {

// `text` as a Graphviz quoted string, to be shown as written: quotes and backslashes escaped (a
// backslash would otherwise start a label escape such as \N), a line feed as a label line break,
// and any other control character as '?'.
MARROWVALE_FORMATS_EXPORT std::string dot_quoted(std::string_view text);

// What a node shows for a substate (the low 16 bits of a key): the name of the first command of
// the substate classes with those low bits, or the substate in hex ("0x01A3").
MARROWVALE_FORMATS_EXPORT std::string substate_text(std::uint32_t substate);

// What a cluster shows for a stance id: its name, or the id in hex ("0x80001234").
MARROWVALE_FORMATS_EXPORT std::string stance_text(std::uint32_t stance);

}  // namespace marrowvale_formats
