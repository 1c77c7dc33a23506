// SPDX-License-Identifier: MIT
#include "text_checks.hpp"

#include <marrowvale_testing/output_lines.hpp>
#include <motion_table_report_comparison/report_comparison.hpp>

#include <fstream>
#include <sstream>
#include <utility>

namespace marrowvale_e2e {
namespace {

using marrowvale_testing::lines_of;

// Builds the checks that cases apply to a program's output: each function returns a TextCheck made
// of a description and a closure that yields nothing on success or a short account of the problem.
// The closures capture their arguments by value, because the checks sit in static tables long
// after the call that made them. Line checks split the text with lines_of and search it through
// line_index, failure checks first pick the message with failure_line, and the remaining ones work
// on the text as a whole.
std::optional<std::size_t> line_index(const std::vector<std::string>& lines,
                                      std::string_view line, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i] == line) return i;
    }
    return std::nullopt;
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Each line gets its newline, the last one too: {"a", "b"} becomes "a\nb\n". A text that stops
// without a final newline therefore fails ends_with_lines.
std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The line after the failure block's heading, which the harness starts with the case's message.
std::optional<std::string> failure_line(std::string_view text, std::string_view case_name) {
    const auto lines = lines_of(text);
    const auto at = line_index(lines, "---- " + std::string(case_name) + " ----");
    // A heading on the last line has no message after it. That counts as no failure block and
    // keeps the index below within the vector.
    if (!at || *at + 1 >= lines.size()) return std::nullopt;
    return lines[*at + 1];
}

}  // namespace

TextCheck is_exactly(const std::string& expected) {
    return {"exactly " + in_quotes(expected),
            [expected](std::string_view text) -> std::optional<std::string> {
                if (text == expected) return std::nullopt;
                return "the text differs";
            }};
}

TextCheck is_empty() { return is_exactly(""); }

TextCheck has_line(const std::string& line) {
    return {"a line " + in_quotes(line),
            [line](std::string_view text) -> std::optional<std::string> {
                // The test is whether an index was returned, not its value, so a match on the
                // first line, index 0, counts as found.
                if (line_index(lines_of(text), line)) return std::nullopt;
                return "no such line";
            }};
}

TextCheck lacks_line(const std::string& line) {
    return {"no line " + in_quotes(line),
            [line](std::string_view text) -> std::optional<std::string> {
                if (!line_index(lines_of(text), line)) return std::nullopt;
                return "the line is there";
            }};
}

TextCheck lacks(const std::string& fragment) {
    return {"nothing of " + in_quotes(fragment),
            [fragment](std::string_view text) -> std::optional<std::string> {
                // This searches the raw text and not whole lines, so a fragment inside a longer
                // line is enough to fail the check.
                if (text.find(fragment) == std::string_view::npos) return std::nullopt;
                return "found it";
            }};
}

TextCheck has_lines_in_order(const std::vector<std::string>& wanted) {
    std::string description = "these lines in order:";
    for (const std::string& line : wanted) description += "\n  " + in_quotes(line);
    return {description, [wanted](std::string_view text) -> std::optional<std::string> {
                const auto lines = lines_of(text);
                std::size_t from = 0;
                for (const std::string& line : wanted) {
                    const auto at = line_index(lines, line, from);
                    if (!at) return "missing or out of order: " + in_quotes(line);
                    // The next search starts after the match, so a line wanted twice must occur
                    // twice. For wanted A, B and the text B, A, B, A is found at index 1 and B at
                    // index 2; the B at index 0 is passed over.
                    from = *at + 1;
                }
                return std::nullopt;
            }};
}

TextCheck begins_with_lines(const std::vector<std::string>& wanted) {
    const std::string head = joined_lines(wanted);
    return {"beginning with " + in_quotes(head),
            [head](std::string_view text) -> std::optional<std::string> {
                // The head ends in a newline, so its last line must match in full: a rule longer
                // than the wanted one does not pass.
                if (text.starts_with(head)) return std::nullopt;
                return "it begins otherwise";
            }};
}

TextCheck ends_with_lines(const std::vector<std::string>& wanted) {
    const std::string tail = joined_lines(wanted);
    return {"ending in " + in_quotes(tail),
            [tail](std::string_view text) -> std::optional<std::string> {
                if (text.ends_with(tail)) return std::nullopt;
                return "it ends otherwise";
            }};
}

TextCheck failure_message_is(const std::string& case_name, const std::string& message) {
    return {"the failure of " + case_name + ": " + in_quotes(message),
            [case_name, message](std::string_view text) -> std::optional<std::string> {
                const auto line = failure_line(text, case_name);
                // A missing block is reported apart from a wrong message, which tells a run that
                // did not fail as expected from one that failed for another reason.
                if (!line) return "no failure block";
                if (*line == message) return std::nullopt;
                return "its message is " + in_quotes(*line);
            }};
}

TextCheck failure_message_like(const std::string& case_name, const std::string& prefix,
                               const std::vector<std::string>& parts) {
    std::string description = "the failure of " + case_name + ": " + in_quotes(prefix);
    for (const std::string& part : parts) description += " ... " + in_quotes(part);
    return {description,
            [case_name, prefix, parts](std::string_view text) -> std::optional<std::string> {
                const auto line = failure_line(text, case_name);
                if (!line) return "no failure block";
                if (!line->starts_with(prefix)) return "its message is " + in_quotes(*line);
                // The search for parts starts behind the prefix, so text inside the prefix cannot
                // satisfy a part. With the prefix "open client_portal.dat: BinRead(" it starts at
                // offset 32.
                std::size_t from = prefix.size();
                for (const std::string& part : parts) {
                    const std::size_t found = line->find(part, from);
                    if (found == std::string_view::npos) {
                        return "its message " + in_quotes(*line) + " lacks " + in_quotes(part) +
                               " (in this order)";
                    }
                    // Moving past the whole part keeps matches in order and stops two parts from
                    // sharing characters.
                    from = found + part.size();
                }
                return std::nullopt;
            }};
}

TextCheck matches_report_in(const std::filesystem::path& expected_file) {
    return {"the report in " + expected_file.string(),
            [expected_file](std::string_view text) -> std::optional<std::string> {
                // The file is opened when the check runs, not when the case is built, so a table
                // can name a sample that is absent and the test can still skip. Binary mode keeps
                // the line endings as they are stored.
                std::ifstream file(expected_file, std::ios::binary);
                if (!file) return "cannot read " + expected_file.string();
                std::ostringstream expected;
                expected << file.rdbuf();
                // The actual text goes first and the expected one second; the comparison's result
                // is passed on unchanged as the check's own.
                return motion_table_report::report_difference(text, expected.str());
            }};
}

}  // namespace marrowvale_e2e
