// SPDX-License-Identifier: MIT
#include <marrowvale_tool/glob_match.hpp>

#include <cstddef>

namespace marrowvale_tool {

// One pass over the text, going back only to the last star seen. An earlier star never needs to
// take more: whatever it would have taken, the later star can take instead, since everything
// between them matched already. So a mismatch moves the last star's match on by one character and
// tries the rest of the pattern again from there.
bool glob_matches(std::string_view pattern, std::string_view text) {
    constexpr std::size_t NONE = std::string_view::npos;
    std::size_t at = 0;          // in the pattern
    std::size_t star = NONE;     // the last star seen in the pattern
    std::size_t star_taken = 0;  // where in the text what follows that star starts
    for (std::size_t in = 0; in < text.size();) {
        if (at < pattern.size() && pattern[at] == '*') {
            star = at++;
            star_taken = in;
        } else if (at < pattern.size() && (pattern[at] == '?' || pattern[at] == text[in])) {
            ++at;
            ++in;
        } else if (star != NONE) {
            at = star + 1;
            in = ++star_taken;
        } else {
            return false;
        }
    }
    while (at < pattern.size() && pattern[at] == '*') ++at;
    return at == pattern.size();
}

}  // namespace marrowvale_tool
