// SPDX-License-Identifier: MIT
#pragma once

// What a case expects of one output stream, as data: each check says what it looks for and,
// given the text, what it found wrong.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marrowvale_e2e {

struct TextCheck {
    std::string description;
    // Nothing when the text passes, otherwise what is wrong with it.
    std::function<std::optional<std::string>(std::string_view text)> problem;
};

using TextChecks = std::vector<TextCheck>;

TextCheck is_exactly(const std::string& expected);
TextCheck is_empty();
// A whole line equal to `line` (without its newline) somewhere in the text.
TextCheck has_line(const std::string& line);
TextCheck lacks_line(const std::string& line);
TextCheck lacks(const std::string& fragment);
// Every line present as a whole line, in this order; other lines may stand between them.
TextCheck has_lines_in_order(const std::vector<std::string>& wanted);
// The text ends with exactly these lines, each followed by a newline.
TextCheck ends_with_lines(const std::vector<std::string>& wanted);
// The text begins with exactly these lines, each followed by a newline.
TextCheck begins_with_lines(const std::vector<std::string>& wanted);
// The message of the harness's failure block of `case_name` (the line after its "---- name ----"
// heading): equal to `message`, or starting with `prefix` and then holding `parts` in order.
TextCheck failure_message_is(const std::string& case_name, const std::string& message);
TextCheck failure_message_like(const std::string& case_name, const std::string& prefix,
                               const std::vector<std::string>& parts);
// An inspection report equal to the one in `expected_file`, by the comparison that lets the rows
// of a swing-links group come in any order.
TextCheck matches_report_in(const std::filesystem::path& expected_file);

}  // namespace marrowvale_e2e
