// SPDX-License-Identifier: MIT
#pragma once

// A small test harness for programs whose cases have free-form names ("a::b::c"), run on several
// threads at once, and have their standard output and standard error captured per case.
//
// A case writes its output through write_out() and write_err(): the harness sends it to the case's
// own capture, or with --nocapture straight to the process's standard output and error.

#include <marrowvale_harness/assert.hpp>

#include <marrowvale_common/field_site.hpp>

#include <cstdint>
#include <source_location>
#include <span>
#include <string_view>

namespace marrowvale_harness {

enum class TestKind : std::uint8_t { Unit, Integration };

// One registered case, with the file and line that declare its test: the harness names them when
// the case fails without a location of its own.
struct TestCase {
    std::string_view name;
    void (*entry)();
    TestKind kind;
    bool ignored;
    marrowvale_common::SourcePlace declared_at;

    // Construct it on the line that declares the test: the default argument records that line.
    consteval TestCase(std::string_view case_name, void (*case_entry)(),
                       TestKind case_kind = TestKind::Integration, bool is_ignored = false,
                       std::source_location where = std::source_location::current())
        : name(case_name), entry(case_entry), kind(case_kind), ignored(is_ignored),
          declared_at{where.file_name(), where.line()} {}

    // A test declared elsewhere, registered with the place of its declaration given.
    consteval TestCase(std::string_view case_name, void (*case_entry)(),
                       marrowvale_common::SourcePlace declared_in,
                       TestKind case_kind = TestKind::Integration, bool is_ignored = false)
        : name(case_name), entry(case_entry), kind(case_kind), ignored(is_ignored),
          declared_at(declared_in) {}
};

// Reads the command line (see command_line.hpp), runs the selected cases and reports on standard
// output; returns the process exit status: 0 when no selected case failed, 1 when one did, 2 on a
// usage error. Output that cannot be written fails the run: a case whose output was lost without
// capture fails with that as its message, and a loss of the harness's own text is told on the
// other stream and makes the status 1 at least. SIGPIPE is ignored while it runs, so that a reader
// that goes away shows as such a loss.
int run(std::span<const TestCase> cases, int argc, char** argv);

// Output of the running case. Text is gathered and written in whole lines. From a thread that is
// not running a case (outside run(), or a thread a case started) it goes straight to the process's
// own standard output or standard error.
void write_out(std::string_view text);
void write_err(std::string_view text);

}  // namespace marrowvale_harness
