// SPDX-License-Identifier: MIT
#include <marrowvale_testing/output_lines.hpp>

namespace marrowvale_testing {

// Cuts lines off the front of the view until nothing is left: "a\n\nb" gives "a", "" and "b", and
// empty text gives no lines.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace marrowvale_testing
