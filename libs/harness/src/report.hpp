// SPDX-License-Identifier: MIT
#pragma once

// The texts the harness itself prints, all to standard output but the line that tells standard
// output was lost.

#include <marrowvale_common/field_site.hpp>

#include <cstddef>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

namespace marrowvale_harness::detail {

enum class Outcome { Passed, Failed, Ignored };

struct CaseResult {
    std::string_view name{};
    Outcome outcome = Outcome::Passed;
    std::string message{};  // why it failed, ending with where
    std::string out{};      // what a failed case wrote, when captured
    std::string err{};
};

// "what\n  at file:line:column", or what alone when the location is unknown.
std::string message_at(std::string_view what, const std::source_location& where);

// "what\n  in the case declared at file:line", for failures that carry no location of their own.
std::string message_in_case(std::string_view what,
                            const marrowvale_common::SourcePlace& declared_at);

std::string running_line(std::size_t count);

// "test NAME ... ok", "... FAILED" or "... ignored", with its newline.
std::string result_line(const CaseResult& result);

// "NAME: test" lines and a count.
std::string list_text(std::span<const std::string_view> names);

// "the case's standard error could not be written: No space left on device", for the message of a
// case whose output was lost.
std::string case_output_lost(std::string_view stream, int error);

// "error: standard output could not be written: Broken pipe", with its newline, for output of the
// harness's own or written outside any case.
std::string output_lost_line(std::string_view stream, int error);

// The failed cases' output and messages, then the totals. filtered_out counts the cases that the
// command line left out. Lines of run_errors stand before the totals and make the verdict FAILED
// whatever the cases did.
std::string final_report(std::span<const CaseResult> results, std::size_t filtered_out,
                         std::span<const std::string> run_errors = {});

}  // namespace marrowvale_harness::detail
