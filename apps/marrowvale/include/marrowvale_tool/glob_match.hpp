// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace marrowvale_tool {

// Whether `text` matches `pattern` as the shell matches a name: '*' is any run of characters,
// '?' any one, every other character itself. The work is at most the pattern's length times the
// text's, whatever stars the pattern holds.
bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace marrowvale_tool
