// SPDX-License-Identifier: MIT
#include <motion_table_report_comparison/report_comparison.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <vector>

namespace motion_table_report {

namespace {

using Lines = std::vector<std::string_view>;

// Compares two reports line by line, treating each run of swing rows as an unordered group. Both
// texts are split into views, and two indexes advance through them together. At a row, the whole
// run on each side is measured, matched as a multiset and skipped; other lines must be equal. The
// row count is checked before the contents, and the first difference found ends the comparison.
// These prefixes must match what the report writes, or rows would be compared in order.
constexpr std::string_view ROW_PREFIX = "    from ";
constexpr std::string_view MORE_PREFIX = "    ... and ";
constexpr std::string_view MORE_SUFFIX = " more";

// The text's lines; the piece after the last newline is kept, so a missing final newline shows.
Lines split_lines(std::string_view text) {
    Lines lines;
    std::size_t start = 0;
    // "a\nb\n" gives "a", "b" and an empty last piece; without the final newline that piece is
    // missing and the line counts differ.
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos;
         start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

bool is_row(std::string_view line) { return line.starts_with(ROW_PREFIX); }

// Returns `start` itself when that line is not a row, which gives an empty run.
std::size_t row_run_end(const Lines& lines, std::size_t start) {
    while (start < lines.size() && is_row(lines[start])) ++start;
    return start;
}

// N of "    ... and N more", or 0 for any other line.
std::size_t hidden_rows(std::string_view line) {
    if (!line.starts_with(MORE_PREFIX) || !line.ends_with(MORE_SUFFIX)) return 0;
    const std::string_view digits =
        line.substr(MORE_PREFIX.size(), line.size() - MORE_PREFIX.size() - MORE_SUFFIX.size());
    std::size_t hidden = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), hidden);
    // The number must fill the whole gap between prefix and suffix: "3x" or an empty gap counts as
    // 0, so no rows are excused.
    if (error != std::errc{} || end != digits.data() + digits.size()) return 0;
    return hidden;
}

// The first row of `actual` that `expected` lacks (counting repeats), or nothing; also the number
// of rows the two have in common.
struct RowMatch {
    std::size_t common = 0;
    std::optional<std::string_view> first_unmatched;
};

// Lines [from, to) of `lines`.
Lines slice(const Lines& lines, std::size_t from, std::size_t to) {
    return Lines(lines.begin() + static_cast<std::ptrdiff_t>(from),
                 lines.begin() + static_cast<std::ptrdiff_t>(to));
}

// `expected` is taken by value because it is sorted here. `actual` keeps its order, so the first
// unmatched row is the first one in the report.
RowMatch match_rows(const Lines& actual, Lines expected) {
    RowMatch match;
    std::vector<bool> used(expected.size(), false);
    std::sort(expected.begin(), expected.end());
    for (const std::string_view row : actual) {
        // Finds the first of a run of equal rows; the loop below steps past those already taken.
        // With A, A, B expected and A, A, A actual, two rows match and the third A is unmatched.
        const auto first = std::lower_bound(expected.begin(), expected.end(), row);
        auto at = static_cast<std::size_t>(first - expected.begin());
        while (at < expected.size() && expected[at] == row && used[at]) ++at;
        if (at < expected.size() && expected[at] == row) {
            used[at] = true;
            ++match.common;
        } else if (!match.first_unmatched) {
            match.first_unmatched = row;
        }
    }
    return match;
}

std::string line_difference(std::size_t line_number, std::string_view actual,
                            std::string_view expected) {
    return fmt::format("line {}:\n  expected \"{}\"\n  actual   \"{}\"", line_number, expected,
                       actual);
}

}  // namespace

std::optional<std::string> report_difference(std::string_view actual, std::string_view expected) {
    const Lines actual_lines = split_lines(actual);
    const Lines expected_lines = split_lines(expected);
    std::size_t a = 0;
    std::size_t e = 0;
    while (a < actual_lines.size() && e < expected_lines.size()) {
        // Testing both sides catches a group that exists in only one text: the other side's run is
        // empty, so the counts differ and the difference is reported as a row count.
        if (is_row(actual_lines[a]) || is_row(expected_lines[e])) {
            const std::size_t a_end = row_run_end(actual_lines, a);
            const std::size_t e_end = row_run_end(expected_lines, e);
            const std::size_t shown = e_end - e;
            if (a_end - a != shown) {
                return fmt::format("line {}: a swing group shows {} rows, expected {}", a + 1,
                                   a_end - a, shown);
            }
            // The "... and N more" line comes directly after the run. It is only read here; the
            // next pass compares it as an ordinary line, so N itself must match too.
            const std::size_t hidden =
                e_end < expected_lines.size() ? hidden_rows(expected_lines[e_end]) : 0;
            const RowMatch match =
                match_rows(slice(actual_lines, a, a_end), slice(expected_lines, e, e_end));
            // Every row the expected text hides may stand in for one it shows.
            const std::size_t needed = shown - std::min(shown, hidden);
            if (match.common < needed) {
                return fmt::format(
                    "line {}: a swing group of {} rows shows {} unexpected rows (at most {} "
                    "allowed), first \"{}\"",
                    a + 1, shown, shown - match.common, shown - needed,
                    match.first_unmatched.value_or(""));
            }
            // Moves past both runs. They have equal length and are not empty, so the loop always
            // advances.
            a = a_end;
            e = e_end;
            continue;
        }
        if (actual_lines[a] != expected_lines[e]) {
            return line_difference(a + 1, actual_lines[a], expected_lines[e]);
        }
        ++a;
        ++e;
    }
    // Reached with lines left over only when one text ended first and everything before that
    // agreed.
    if (a < actual_lines.size() || e < expected_lines.size()) {
        return fmt::format("the report has {} lines, expected {}", actual_lines.size(),
                           expected_lines.size());
    }
    return std::nullopt;
}

}  // namespace motion_table_report
