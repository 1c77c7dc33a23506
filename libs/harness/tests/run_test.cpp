// SPDX-License-Identifier: MIT
// Runs harness_demo as a child process and checks what a user of the harness sees.

#include <marrowvale_testing/child_process.hpp>
#include <marrowvale_testing/output_lines.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace marrowvale_harness {
namespace {

using marrowvale_testing::ChildOptions;
using marrowvale_testing::ChildOutput;
using marrowvale_testing::ChildResult;

// Each call starts a fresh demo process, so no capture, stream state or HARNESS_DEMO_ variable set
// by one test carries over to the next. Tests that say nothing about environment or streams pass
// an empty list and a default ChildOptions.
ChildResult run_demo(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment = {},
                     const ChildOptions& streams = {}) {
    return marrowvale_testing::run_child(HARNESS_DEMO_PATH, arguments, environment, streams);
}

// Line numbers of the demo's sources change with every edit of it.
std::string without_line_numbers(const std::string& text) {
    // Built once, on the first call. The optional second group also takes in a column, so
    // "harness_demo.cpp:12" and "harness_demo.cpp:12:5" both become "harness_demo.cpp:LINE".
    static const std::regex location(R"(harness_demo\.cpp:\d+(:\d+)?)");
    return std::regex_replace(text, location, "harness_demo.cpp:LINE");
}

using marrowvale_testing::lines_of;

// What a concurrent:: case writes to one stream, e.g. "a out 00001" to "a out 10000".
std::vector<std::string> numbered_lines(char tag, std::string_view stream) {
    // Has to mirror write_many_lines in the demo: the same 10,000 numbers, the same %05d padding,
    // the same order of tag, stream and number. The tests compare whole vectors with this one, so
    // a lost, doubled, torn or swapped line shows up as a difference.
    std::vector<std::string> lines;
    for (int i = 1; i <= 10'000; ++i) {
        // Five digits and the terminating null take 6 of the 8 bytes.
        char number[8];
        std::snprintf(number, sizeof number, "%05d", i);
        lines.push_back(std::string{tag} + " " + std::string(stream) + " " + number);
    }
    return lines;
}

// Puts the space in front of an argument once there is text before it, so the result neither
// starts nor ends with a separator: {"--exact", "x"} gives "--exact x".
std::string joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += (text.empty() ? "" : " ") + argument;
    return text;
}

// One command line with the complete standard output it must produce. `what` serves only to name
// the case in GoogleTest's messages.
struct ExactCase {
    const char* what;
    std::vector<std::string> arguments;
    int exit_status;
    // Compared after without_line_numbers, so locations have to be written as
    // harness_demo.cpp:LINE here.
    std::string out;

    friend void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.what; }
};

class PrintsExactly : public ::testing::TestWithParam<ExactCase> {};

TEST_P(PrintsExactly, OnStandardOutputOnly) {
    const ChildResult result = run_demo(GetParam().arguments);
    EXPECT_EQ(result.exit_status, GetParam().exit_status);
    EXPECT_EQ(without_line_numbers(result.out), GetParam().out);
    // Holds for the failing cases as well: with capture on, what a case wrote to standard error is
    // reported in a block on standard output.
    EXPECT_EQ(result.err, "");
}

// The demo registers 8 cases, and selected plus filtered out must add up to that. In the second
// entry "demo::throws" and "demo::passes" match two cases each and "demo::fails_assert_eq" one, so
// 5 run and 3 are filtered out. One thread makes the order of the result lines certain:
// registration order, not the order of the filters. "on stderr" gains a line break in the report,
// and a case that wrote nothing gets no stream blocks. The status is 0 when nothing failed, 1
// after a failed case and 2 for a usage error.
INSTANTIATE_TEST_SUITE_P(
    Run, PrintsExactly,
    ::testing::Values(
        ExactCase{"passing case, its capture discarded",
                  {"--exact", "demo::passes"},
                  0,
                  "running 1 test\n"
                  "test demo::passes ... ok\n"
                  "\n"
                  "test result: ok. 1 passed, 0 failed, 0 ignored, 7 filtered out\n"
                  "1 passed, 0 failed\n"},
        ExactCase{"failures in registration order, with capture and location",
                  {"--test-threads", "1", "demo::throws", "demo::fails_assert_eq",
                   "demo::passes"},
                  1,
                  "running 5 tests\n"
                  "test demo::passes ... ok\n"
                  "test demo::passes_writing_lines ... ok\n"
                  "test demo::fails_assert_eq ... FAILED\n"
                  "test demo::throws_std_exception ... FAILED\n"
                  "test demo::throws_other ... FAILED\n"
                  "\n"
                  "failures:\n"
                  "\n"
                  "---- demo::fails_assert_eq stdout ----\n"
                  "before the assertion\n"
                  "---- demo::fails_assert_eq stderr ----\n"
                  "on stderr\n"
                  "---- demo::fails_assert_eq ----\n"
                  "assertion `left == right` failed\n"
                  "  left: 2\n"
                  " right: 3\n"
                  "  at libs/harness/tests/harness_demo.cpp:LINE\n"
                  "\n"
                  "---- demo::throws_std_exception ----\n"
                  "exception: boom\n"
                  "  in the case declared at libs/harness/tests/harness_demo.cpp:LINE\n"
                  "\n"
                  "---- demo::throws_other ----\n"
                  "unknown exception\n"
                  "  in the case declared at libs/harness/tests/harness_demo.cpp:LINE\n"
                  "\n"
                  "failures:\n"
                  "    demo::fails_assert_eq\n"
                  "    demo::throws_std_exception\n"
                  "    demo::throws_other\n"
                  "\n"
                  "test result: FAILED. 2 passed, 3 failed, 0 ignored, 3 filtered out\n"
                  "2 passed, 3 failed\n"},
        ExactCase{"ignored case not run",
                  {"ignored"},
                  0,
                  "running 1 test\n"
                  "test demo::ignored ... ignored\n"
                  "\n"
                  "test result: ok. 0 passed, 0 failed, 1 ignored, 7 filtered out\n"
                  "0 passed, 0 failed\n"},
        ExactCase{"nothing selected",
                  {"no such case"},
                  0,
                  "running 0 tests\n"
                  "\n"
                  "test result: ok. 0 passed, 0 failed, 0 ignored, 8 filtered out\n"
                  "0 passed, 0 failed\n"},
        ExactCase{"list of the selected cases",
                  {"--list", "demo::", "--skip", "throws"},
                  0,
                  "demo::passes: test\n"
                  "demo::passes_writing_lines: test\n"
                  "demo::fails_assert_eq: test\n"
                  "demo::ignored: test\n"
                  "\n"
                  "4 tests\n"},
        ExactCase{"unknown option, nothing run",
                  {"demo::passes", "--bogus"},
                  2,
                  "error: unknown option '--bogus'\n"
                  "Run 'harness_demo --help' for usage.\n"},
        ExactCase{"bad thread count",
                  {"--test-threads", "none"},
                  2,
                  "error: --test-threads takes a whole number of at least 1, got 'none'\n"
                  "Run 'harness_demo --help' for usage.\n"}));

// One command line with its exit status and the per-case result lines, for runs where the rest of
// the output does not matter or the order can vary.
struct StatusCase {
    std::vector<std::string> arguments;
    int exit_status;
    // In any order, since both sides are sorted before they are compared.
    std::vector<std::string> result_lines;

    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << joined(c.arguments); }
};

class SelectsAndReports : public ::testing::TestWithParam<StatusCase> {};

TEST_P(SelectsAndReports, TheSelectedCasesOnly) {
    const ChildResult result = run_demo(GetParam().arguments);
    EXPECT_EQ(result.exit_status, GetParam().exit_status);
    std::vector<std::string> result_lines;
    for (const std::string& line : lines_of(result.out)) {
        // The closing "test result: ..." line starts with "test " too and has to be kept out.
        if (line.starts_with("test ") && !line.starts_with("test result")) {
            result_lines.push_back(line);
        }
    }
    // Several threads finish cases in any order.
    std::ranges::sort(result_lines);
    // A copy, because GetParam() returns a const reference and the sort works in place.
    std::vector<std::string> expected = GetParam().result_lines;
    std::ranges::sort(expected);
    EXPECT_EQ(result_lines, expected);
    EXPECT_EQ(result.err, "");
}

// Without --exact, "demo::passes" also selects demo::passes_writing_lines. In the third entry
// "demo::" matches 6 cases, "throws" removes two and "fails" one, which leaves 3, and an ignored
// case does not spoil status 0. In the fourth, demo::passes is both filter and skip, and the skip
// wins; being exact, it spares demo::passes_writing_lines. The last asks for 64 threads with only
// 6 cases to run.
INSTANTIATE_TEST_SUITE_P(
    Run, SelectsAndReports,
    ::testing::Values(
        StatusCase{{"demo::passes"},
                   0,
                   {"test demo::passes ... ok", "test demo::passes_writing_lines ... ok"}},
        StatusCase{{"--exact", "demo::passes", "demo::throws_other"},
                   1,
                   {"test demo::passes ... ok", "test demo::throws_other ... FAILED"}},
        StatusCase{{"--test-threads=2", "demo::", "--skip", "throws", "--skip", "fails"},
                   0,
                   {"test demo::passes ... ok", "test demo::passes_writing_lines ... ok",
                    "test demo::ignored ... ignored"}},
        StatusCase{{"--exact", "--skip", "demo::passes", "demo::passes",
                    "demo::passes_writing_lines"},
                   0,
                   {"test demo::passes_writing_lines ... ok"}},
        StatusCase{{"--test-threads", "64", "--skip", "concurrent"},
                   1,
                   {"test demo::passes ... ok", "test demo::passes_writing_lines ... ok",
                    "test demo::fails_assert_eq ... FAILED",
                    "test demo::throws_std_exception ... FAILED",
                    "test demo::throws_other ... FAILED", "test demo::ignored ... ignored"}}));

// Names a case next to --help, so that a harness that went on to run it would print a "test
// result" line and be caught.
TEST(Run, HelpShowsUsageAndRunsNothing) {
    const ChildResult result = run_demo({"--help", "demo::passes"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.out.starts_with("Usage: harness_demo [OPTIONS] [FILTER...]\n"))
        << result.out;
    EXPECT_EQ(result.out.find("test result"), std::string::npos);
    EXPECT_EQ(result.err, "");
}

TEST(Run, WithoutCaptureCasesWriteStraightToTheProcessStreams) {
    // This case splits "err 2" over two writes and ends without a line break, so it shows both how
    // pieces are joined and what becomes of an unfinished line.
    const ChildResult result = run_demo({"--nocapture", "demo::passes_writing_lines"});
    EXPECT_EQ(result.exit_status, 0);
    // The result line comes out whole after the case has ended, so the case's own lines stand
    // between "running 1 test" and it, not in the middle of it.
    EXPECT_EQ(result.out,
              "running 1 test\n"
              "out 1\n"
              "out 2\n"
              "test demo::passes_writing_lines ... ok\n"
              "\n"
              "test result: ok. 1 passed, 0 failed, 0 ignored, 7 filtered out\n"
              "1 passed, 0 failed\n");
    // The unfinished last line is out by the end of the case.
    EXPECT_EQ(result.err, "err 1\nerr 2\npartial");
}

TEST(Run, WithoutCaptureAFailureShowsItsMessageOnly) {
    const ChildResult result = run_demo({"--nocapture", "demo::fails_assert_eq"});
    EXPECT_EQ(result.exit_status, 1);
    // No line break is added here; the one seen after this text in the captured report belongs to
    // that report.
    EXPECT_EQ(result.err, "on stderr");
    EXPECT_NE(result.out.find("before the assertion\n"), std::string::npos);
    // The text has already gone out directly, so a stream block would show it twice. The block
    // with the failure message remains, as the next check requires.
    EXPECT_EQ(result.out.find("---- demo::fails_assert_eq stdout ----"), std::string::npos);
    EXPECT_NE(result.out.find("---- demo::fails_assert_eq ----\nassertion `left == right` failed"),
              std::string::npos);
}

TEST(Run, WritesOutsideACaseGoStraightToTheProcessStreams) {
    // Capture stays on here, which shows that it covers only what is written while a case runs:
    // the demo's main writes these lines before it calls run().
    const ChildResult result = run_demo({"--exact", "demo::passes"}, {"HARNESS_DEMO_OUTSIDE=1"});
    EXPECT_EQ(result.exit_status, 0);
    // The outside line has to come before the harness's first line, so the order of the two on the
    // same stream is checked too.
    EXPECT_TRUE(result.out.starts_with("outside out\nrunning 1 test\n")) << result.out;
    EXPECT_EQ(result.err, "outside err\n");
}

// One run with at least one of its output streams unusable. The expected texts show where the loss
// is reported, and the status shows that it counts as a failure.
struct LostOutputCase {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    // How each of the child's output streams is connected; a stream not named in a case keeps the
    // default of ChildOptions.
    ChildOptions streams;
    int exit_status;
    std::string out;  // what reached a stream that still works
    // Compared as it is, without masking line numbers, so a text with a source location would not
    // fit here.
    std::string err;

    friend void PrintTo(const LostOutputCase& c, std::ostream* os) { *os << c.what; }
};

class LosesOutput : public ::testing::TestWithParam<LostOutputCase> {};

TEST_P(LosesOutput, AndSaysSoWhereItCanAndFails) {
    const LostOutputCase& c = GetParam();
    const ChildResult result = run_demo(c.arguments, c.environment, c.streams);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(without_line_numbers(result.out), c.out);
    // A stream that was lost is expected to be empty, so a loss has to be looked for in the text
    // of the other stream and in the status.
    EXPECT_EQ(result.err, c.err);
}

// What the harness prints around one failed case run alone, without capture.
std::string one_failed_case(const std::string& name, const std::string& written,
                            const std::string& message) {
    // `written` is the case's own standard output, which lands between the opening line and the
    // result line; it must end with a line break, while `message` must not, as the blank line
    // after it is added here. The count of 7 filtered out fits only a run that selects exactly one
    // of the demo's 8 cases.
    return "running 1 test\n" + written + "test " + name + " ... FAILED\n\nfailures:\n\n---- " +
           name + " ----\n" + message + "\n\nfailures:\n    " + name +
           "\n\ntest result: FAILED. 0 passed, 1 failed, 0 ignored, 7 filtered out\n"
           "0 passed, 1 failed\n";
}

// The case itself raised nothing, so the report gives the place where it was declared instead of
// the place of an assertion. The {} is filled in by with_reason.
const std::string passes_lost_its_stderr =
    "the case's standard error could not be written: {}\n"
    "  in the case declared at libs/harness/tests/harness_demo.cpp:LINE";

// Replaces the first {} and works on its own copy, so the shared constant stays intact. The text
// must contain a {}: otherwise find returns npos and replace throws std::out_of_range.
std::string with_reason(std::string text, const std::string& reason) {
    return text.replace(text.find("{}"), 2, reason);
}

// demo::passes writes one line to each stream and succeeds, so a failure in these runs can only
// come from the stream.
const std::vector<std::string> passes_alone = {"--exact", "demo::passes"};
// With --nocapture the case's two lines go to the real streams while it runs, so a broken stream
// hits the case itself and not just the harness's report.
const std::vector<std::string> passes_alone_uncaptured = {"--exact", "demo::passes",
                                                          "--nocapture"};
// The report of an undisturbed run. The case's own "hello from passes" is absent because the
// capture of a passing case is dropped.
const std::string passes_alone_ok =
    "running 1 test\n"
    "test demo::passes ... ok\n"
    "\n"
    "test result: ok. 1 passed, 0 failed, 0 ignored, 7 filtered out\n"
    "1 passed, 0 failed\n";

// The reasons are the system's texts for ENOSPC, EBADF and EPIPE. A loss inside a case fails that
// case, hence "0 passed, 1 failed"; a loss outside any case fails the run alone, hence "FAILED. 1
// passed, 0 failed". A lost stream turns status 0 into 1, but the 2 of a usage error stays. When
// standard output loses both the case's text and the harness's, the error is still printed once,
// after the case's own standard error.
INSTANTIATE_TEST_SUITE_P(
    Run, LosesOutput,
    ::testing::Values(
        // A case's own output, without capture: that case fails.
        LostOutputCase{"stderr on a full device",
                       passes_alone_uncaptured,
                       {},
                       {.err = ChildOutput::FullDevice},
                       1,
                       one_failed_case("demo::passes", "hello from passes\n",
                                       with_reason(passes_lost_its_stderr,
                                                   "No space left on device")),
                       ""},
        LostOutputCase{"stderr closed",
                       passes_alone_uncaptured,
                       {},
                       {.err = ChildOutput::Closed},
                       1,
                       one_failed_case("demo::passes", "hello from passes\n",
                                       with_reason(passes_lost_its_stderr,
                                                   "Bad file descriptor")),
                       ""},
        LostOutputCase{"stderr read by nobody: a failed write, not death by SIGPIPE",
                       passes_alone_uncaptured,
                       {},
                       {.err = ChildOutput::ReaderGone},
                       1,
                       one_failed_case("demo::passes", "hello from passes\n",
                                       with_reason(passes_lost_its_stderr, "Broken pipe")),
                       ""},
        LostOutputCase{"a failed assertion keeps its message, the loss follows it",
                       {"--exact", "demo::fails_assert_eq", "--nocapture"},
                       {},
                       {.err = ChildOutput::FullDevice},
                       1,
                       one_failed_case("demo::fails_assert_eq", "before the assertion\n",
                                       "assertion `left == right` failed\n"
                                       "  left: 2\n"
                                       " right: 3\n"
                                       "  at libs/harness/tests/harness_demo.cpp:LINE\n"
                                       "the case's standard error could not be written: No "
                                       "space left on device"),
                       ""},
        // With capture a passing case's output is dropped, never written: nothing is lost.
        LostOutputCase{"captured stderr of a passing case",
                       passes_alone,
                       {},
                       {.err = ChildOutput::FullDevice},
                       0,
                       passes_alone_ok,
                       ""},
        // The harness's own lines: told on standard error.
        LostOutputCase{"stdout on a full device",
                       passes_alone,
                       {},
                       {.out = ChildOutput::FullDevice},
                       1,
                       "",
                       "error: standard output could not be written: No space left on device\n"},
        LostOutputCase{"stdout closed",
                       passes_alone,
                       {},
                       {.out = ChildOutput::Closed},
                       1,
                       "",
                       "error: standard output could not be written: Bad file descriptor\n"},
        LostOutputCase{"stdout read by nobody",
                       passes_alone,
                       {},
                       {.out = ChildOutput::ReaderGone},
                       1,
                       "",
                       "error: standard output could not be written: Broken pipe\n"},
        LostOutputCase{"stdout lost, the case's and the harness's, without capture",
                       passes_alone_uncaptured,
                       {},
                       {.out = ChildOutput::FullDevice},
                       1,
                       "",
                       "passes on stderr\n"
                       "error: standard output could not be written: No space left on device\n"},
        LostOutputCase{"stdout of a listing",
                       {"--list"},
                       {},
                       {.out = ChildOutput::FullDevice},
                       1,
                       "",
                       "error: standard output could not be written: No space left on device\n"},
        LostOutputCase{"stdout of a usage error, whose status stays",
                       {"--bogus"},
                       {},
                       {.out = ChildOutput::FullDevice},
                       2,
                       "",
                       "error: standard output could not be written: No space left on device\n"},
        // Text written outside any case: the run fails, told on standard output.
        LostOutputCase{"stderr outside a case, before the totals",
                       passes_alone,
                       {"HARNESS_DEMO_OUTSIDE=1"},
                       {.err = ChildOutput::FullDevice},
                       1,
                       "outside out\n"
                       "running 1 test\n"
                       "test demo::passes ... ok\n"
                       "\n"
                       "error: standard error could not be written: No space left on device\n"
                       "test result: FAILED. 1 passed, 0 failed, 0 ignored, 7 filtered out\n"
                       "1 passed, 0 failed\n",
                       ""},
        LostOutputCase{"stderr outside a case, after a listing",
                       {"--list", "--exact", "demo::passes"},
                       {"HARNESS_DEMO_OUTSIDE=1"},
                       {.err = ChildOutput::FullDevice},
                       1,
                       "outside out\n"
                       "demo::passes: test\n"
                       "\n"
                       "1 test\n"
                       "error: standard error could not be written: No space left on device\n",
                       ""},
        // Nowhere left to say it: the status alone tells.
        LostOutputCase{"both streams on a full device",
                       passes_alone_uncaptured,
                       {},
                       {.out = ChildOutput::FullDevice, .err = ChildOutput::FullDevice},
                       1,
                       "",
                       ""}));

// A descriptor left non-blocking makes writes fail with EAGAIN while the reader catches up; the
// harness waits instead of losing the text.
TEST(Run, WaitsForAStreamThatIsNonBlocking) {
    // Each line, such as "a out 00001", takes 12 bytes with its line break, so the case sends
    // 120,000 bytes to each stream. That is more than the 65,536 a Linux pipe holds by default, so
    // the writer can run into a full one.
    const ChildResult result = run_demo(
        {"--exact", "concurrent::a", "--nocapture"}, {},
        {.out = ChildOutput::CapturedNonBlocking, .err = ChildOutput::CapturedNonBlocking});
    EXPECT_EQ(result.exit_status, 1);  // the case fails once it has written its lines
    std::vector<std::string> out_lines = lines_of(result.out);
    // The opening line and 10,000 numbered ones. ASSERT, because the iterator arithmetic below
    // would run past the end of a shorter vector.
    ASSERT_GE(out_lines.size(), 10'001u);
    EXPECT_EQ(out_lines.front(), "running 1 test");
    // Takes elements 1 to 10,000, leaving out the opening line before them and the report after
    // them. The parentheses matter: with braces the vector would hold the two iterators instead of
    // the lines between them.
    EXPECT_EQ(std::vector(out_lines.begin() + 1, out_lines.begin() + 10'001),
              numbered_lines('a', "out"));
    // Compares the whole stream, so anything besides the case's own lines would fail here.
    EXPECT_EQ(lines_of(result.err), numbered_lines('a', "err"));
}

// Between "---- heading ----" and the next heading of the failure report.
std::string block(const std::string& out, const std::string& heading) {
    const std::string start = "---- " + heading + " ----\n";
    const std::size_t begin = out.find(start);
    // Returns a text that names the heading rather than an empty string, so a failed comparison
    // tells that the block was absent and not merely empty.
    if (begin == std::string::npos) return "(no block " + heading + ")";
    const std::size_t body = begin + start.size();
    // The search finds the line break in front of the next heading, and the + 1 keeps that line
    // break in the block. After the last heading find returns npos, npos + 1 wraps to 0, and 0 -
    // body becomes a huge count that substr cuts down to the rest of the text.
    return out.substr(body, out.find("\n---- ", body) + 1 - body);
}

TEST(Run, ConcurrentCasesKeepTheirOwnCaptures) {
    // Both cases have to be able to run at once: with one thread the first would wait its full ten
    // seconds for a partner that cannot start. They end in fail() on purpose here, since only a
    // failed case has its capture printed.
    const ChildResult result =
        run_demo({"--test-threads", "2", "concurrent::"}, {"HARNESS_DEMO_MEET=1"});
    EXPECT_EQ(result.exit_status, 1);
    // Each case wrote 10,000 lines to standard error, and all of them must have gone to its
    // capture instead.
    EXPECT_EQ(result.err, "");
    for (const char tag : {'a', 'b'}) {
        const std::string name = std::string("concurrent::") + tag;
        // The block has to equal the tag's full list, so a line from the other case is caught just
        // like a missing one.
        EXPECT_EQ(lines_of(block(result.out, name + " stdout")), numbered_lines(tag, "out"));
        EXPECT_EQ(lines_of(block(result.out, name + " stderr")), numbered_lines(tag, "err"));
    }
    EXPECT_TRUE(result.out.ends_with("0 passed, 2 failed\n"));
}

// Lines of both cases may alternate, but each arrives whole and in its own order.
TEST(Run, ConcurrentCasesWithoutCaptureWriteWholeLines) {
    // The same two overlapping cases as above, now writing directly. The demo writes each line in
    // two pieces, such as "a out " and "00001\n", so the harness has to hold back the first piece
    // until the line is complete.
    const ChildResult result = run_demo({"--test-threads", "2", "--nocapture", "concurrent::"},
                                        {"HARNESS_DEMO_MEET=1"});
    EXPECT_EQ(result.exit_status, 1);

    // Sorts lines by their beginning while keeping the order within each group. A torn line is
    // caught either way: "a out b out 00001" lands in the group of a and breaks its comparison,
    // and a stray "00001" lands in the rest.
    const auto split = [](const std::string& text, std::string_view stream) {
        std::vector<std::string> a;
        std::vector<std::string> b;
        std::vector<std::string> rest;
        for (std::string& line : lines_of(text)) {
            if (line.starts_with("a " + std::string(stream))) {
                a.push_back(std::move(line));
            } else if (line.starts_with("b " + std::string(stream))) {
                b.push_back(std::move(line));
            } else {
                // On standard output these are the harness's own lines; even the indented "
                // concurrent::a" of the failure list goes here, as it starts with spaces.
                rest.push_back(std::move(line));
            }
        }
        return std::tuple{a, b, rest};
    };

    // Line numbers are masked before the split, so the two "  at ..." lines come out identical.
    auto [out_a, out_b, harness_lines] = split(without_line_numbers(result.out), "out");
    EXPECT_EQ(out_a, numbered_lines('a', "out"));
    EXPECT_EQ(out_b, numbered_lines('b', "out"));
    // Either case may finish first, so the order of the result lines is open. Sorting gives up
    // checking where the harness's lines stand and checks only which ones there are and how often.
    std::ranges::sort(harness_lines);
    // Has to be kept in byte order, as the sort leaves it: empty lines, then leading spaces,
    // dashes, digits and letters. The five empty lines stand before and after the first
    // "failures:", after each of the two failure blocks, and before the totals.
    EXPECT_EQ(harness_lines, (std::vector<std::string>{
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "    concurrent::a",
                                 "    concurrent::b",
                                 "  at libs/harness/tests/harness_demo.cpp:LINE",
                                 "  at libs/harness/tests/harness_demo.cpp:LINE",
                                 "---- concurrent::a ----",
                                 "---- concurrent::b ----",
                                 "0 passed, 2 failed",
                                 "failures:",
                                 "failures:",
                                 "running 2 tests",
                                 "test concurrent::a ... FAILED",
                                 "test concurrent::b ... FAILED",
                                 // One line, in two pieces to fit.
                                 // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                                 "test result: FAILED. 0 passed, 2 failed, 0 ignored, 6 "
                                 "filtered out",
                                 "wrote all its lines",
                                 "wrote all its lines",
                             }));

    auto [err_a, err_b, stray] = split(result.err, "err");
    EXPECT_EQ(err_a, numbered_lines('a', "err"));
    EXPECT_EQ(err_b, numbered_lines('b', "err"));
    // The harness itself must write nothing to standard error in this run, so no line may be left
    // over and no fragment of a torn one either.
    EXPECT_EQ(stray, std::vector<std::string>{});
}

}  // namespace
}  // namespace marrowvale_harness
