// SPDX-License-Identifier: MIT
#include "report.hpp"

#include <algorithm>
#include <cstring>

namespace marrowvale_harness::detail {
namespace {

// Builds the texts of a run as strings and leaves the printing to the caller. The final report
// counts the results by outcome, walks them once for the details of the failed cases and again for
// a short list of their names, then adds the run's errors and the totals. Lost output is worded
// from its errno, either for a case's message or as a line of its own that can be passed in among
// the run's errors.
std::string tests_word(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " test" : " tests");
}

// Adds a newline only where the body lacks one, so the next heading starts on its own line without
// a blank line creeping in. An empty body leaves just the heading.
void append_block(std::string& text, std::string_view heading, std::string_view body) {
    text.append("---- ").append(heading).append(" ----\n").append(body);
    if (!body.empty() && !body.ends_with('\n')) text += '\n';
}

std::size_t count(std::span<const CaseResult> results, Outcome outcome) {
    return static_cast<std::size_t>(std::ranges::count(results, outcome, &CaseResult::outcome));
}

// The system's words for an errno. The GNU strerror_r may return a static text instead of filling
// the buffer; unlike strerror it is safe on the worker threads.
std::string system_message(int error) {
    char buffer[256] = {};
    return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace

std::string case_output_lost(std::string_view stream, int error) {
    return "the case's " + std::string(stream) + " could not be written: " + system_message(error);
}

std::string output_lost_line(std::string_view stream, int error) {
    return "error: " + std::string(stream) + " could not be written: " + system_message(error) +
           "\n";
}

std::string message_at(std::string_view what, const std::source_location& where) {
    std::string text(what);
    // Without a file name the line and column would mean nothing, so the text goes out alone.
    if (*where.file_name() == '\0') return text;
    text.append("\n  at ").append(where.file_name()).append(":");
    text.append(std::to_string(where.line())).append(":").append(std::to_string(where.column()));
    return text;
}

std::string message_in_case(std::string_view what,
                            const marrowvale_common::SourcePlace& declared_at) {
    return std::string(what) + "\n  in the case declared at " + std::string(declared_at.file) +
           ":" + std::to_string(declared_at.line);
}

std::string running_line(std::size_t count) { return "running " + tests_word(count) + "\n"; }

std::string result_line(const CaseResult& result) {
    // Anything that is neither Passed nor Failed reads as ignored, so a new Outcome value needs
    // its own branch here.
    const std::string_view verdict = result.outcome == Outcome::Passed   ? "ok"
                                     : result.outcome == Outcome::Failed ? "FAILED"
                                                                         : "ignored";
    return "test " + std::string(result.name) + " ... " + std::string(verdict) + "\n";
}

// With no names the result is an empty line followed by "0 tests"; the count uses the singular
// only for exactly one.
std::string list_text(std::span<const std::string_view> names) {
    std::string text;
    for (const std::string_view name : names) text.append(name).append(": test\n");
    return text + "\n" + tests_word(names.size()) + "\n";
}

std::string final_report(std::span<const CaseResult> results, std::size_t filtered_out,
                         std::span<const std::string> run_errors) {
    const std::size_t passed = count(results, Outcome::Passed);
    const std::size_t failed = count(results, Outcome::Failed);
    const std::size_t ignored = count(results, Outcome::Ignored);

    std::string text = "\n";
    if (failed != 0) {
        text += "failures:\n\n";
        for (const CaseResult& result : results) {
            if (result.outcome != Outcome::Failed) continue;
            const std::string name(result.name);
            // Output blocks appear only when there is text, but the message block below is written
            // for every failed case, even with an empty message.
            if (!result.out.empty()) append_block(text, name + " stdout", result.out);
            if (!result.err.empty()) append_block(text, name + " stderr", result.err);
            append_block(text, name, result.message);
            text += '\n';
        }
        text += "failures:\n";
        for (const CaseResult& result : results) {
            if (result.outcome == Outcome::Failed) text.append("    ").append(result.name) += '\n';
        }
        text += '\n';
    }
    // The lines are joined as they are, so each must bring its own newline, as those of
    // output_lost_line() do.
    for (const std::string& line : run_errors) text += line;
    // Built once because it is printed twice, inside the result line and again as the last line,
    // and the two must agree.
    const std::string totals = std::to_string(passed) + " passed, " + std::to_string(failed) +
                               " failed";
    // Run errors count as much as failed cases: five passed cases and one lost stream give
    // "FAILED. 5 passed, 0 failed".
    const bool ok = failed == 0 && run_errors.empty();
    text.append("test result: ").append(ok ? "ok. " : "FAILED. ").append(totals);
    text.append(", " + std::to_string(ignored) + " ignored, " + std::to_string(filtered_out) +
                " filtered out\n");
    // Alone on its line for the tools that read a run's closing line.
    return text + totals + "\n";
}

}  // namespace marrowvale_harness::detail
