// SPDX-License-Identifier: MIT
#include <marrowvale_tool/did_you_mean.hpp>

#include <algorithm>
#include <vector>

namespace marrowvale_tool {

namespace {

// A name close enough to be a slip of the fingers: at most three edits, and at most one for each
// two characters, so that a short word is never taken for another short word.
constexpr std::size_t MOST_EDITS = 3;

std::string_view without_dashes(std::string_view name) {
    return name.substr(std::min(name.find_first_not_of('-'), name.size()));
}

bool close_enough(std::size_t distance, std::string_view a, std::string_view b) {
    return distance <= MOST_EDITS && 2 * distance <= std::max(a.size(), b.size());
}

}  // namespace

// The optimal string alignment distance, over three rows of the table.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> before(b.size() + 1);
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::string did_you_mean(std::string_view given, std::span<const std::string> candidates) {
    const std::string_view name = without_dashes(given);
    std::vector<std::string_view> closest;
    std::size_t best = MOST_EDITS + 1;
    for (const std::string& candidate : candidates) {
        const std::string_view other = without_dashes(candidate);
        const std::size_t distance = edit_distance(name, other);
        if (!close_enough(distance, name, other) || distance > best) continue;
        if (distance < best) closest.clear();
        best = distance;
        if (std::ranges::find(closest, candidate) == closest.end()) closest.push_back(candidate);
    }
    if (closest.empty()) return {};
    std::string words = "; did you mean ";
    for (std::size_t i = 0; i < closest.size(); ++i) {
        if (i > 0) words += i + 1 == closest.size() ? " or " : ", ";
        words += "'" + std::string(closest[i]) + "'";
    }
    return words + "?";
}

}  // namespace marrowvale_tool
