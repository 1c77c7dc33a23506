// SPDX-License-Identifier: MIT
// Output that cannot be written: a report lost on standard error fails the inspection, and results
// lost on standard output are told on standard error; neither run exits 0.

#include "inspect_case_table.hpp"

namespace marrowvale_e2e {
namespace {

using marrowvale_testing::ChildOutput;

// Runs the program with one output stream made unwritable (a full device, a closed descriptor or a
// pipe without a reader) and looks for the loss in the exit status and on the other stream. Each
// case chooses the broken stream through its ChildOptions, and InspectProgram passes them to the
// child. A lost standard error is expected as a failed inspection on standard output, described by
// inspection_lost_its_stderr; lost results are expected as an error line on standard error.
const std::vector<std::string> INSPECTION_ALONE = {std::string(INSPECTION), "--exact"};
// Without capture the report goes to the real standard error, which the cases that break that
// stream depend on. With INSPECTION_ALONE the same full device goes unnoticed.
const std::vector<std::string> INSPECTION_ALONE_UNCAPTURED = {std::string(INSPECTION), "--exact",
                                                              "--nocapture"};

// The reason is the system's text for the failed write, compared exactly: a full device, a closed
// descriptor and a pipe without a reader each give their own. The summary counts follow from the
// program's four cases: one is selected and fails, and the other 3 are filtered out.
TextChecks inspection_lost_its_stderr(const std::string& reason) {
    return {has_line(failed(INSPECTION)),
            failure_message_is(std::string(INSPECTION),
                               "the case's standard error could not be written: " + reason),
            has_line("test result: FAILED. 0 passed, 1 failed, 0 ignored, 3 filtered out")};
}

// The stream a case breaks is not captured and reads as empty, so its is_empty() check says
// nothing about what the program tried to write; the evidence is the exit status and the other
// stream. The cases with empty arguments run all four of the program's cases with capture on, so
// the error line is all that standard error may hold. The skip line case needs a machine without
// an archive and is skipped elsewhere, while the others bring their own.
const InspectCase UNWRITABLE_OUTPUT_CASES[] = {
    {
        .name = "report_on_a_full_device_fails_the_inspection",
        .archive = archive_with_report_fixture,
        .arguments = INSPECTION_ALONE_UNCAPTURED,
        .exit_status = 1,
        .err = {is_empty()},
        .out = inspection_lost_its_stderr("No space left on device"),
        .streams = {.err = ChildOutput::FullDevice},
    },
    {
        .name = "report_on_a_closed_stderr_fails_the_inspection",
        .archive = archive_with_report_fixture,
        .arguments = INSPECTION_ALONE_UNCAPTURED,
        .exit_status = 1,
        .err = {is_empty()},
        .out = inspection_lost_its_stderr("Bad file descriptor"),
        .streams = {.err = ChildOutput::Closed},
    },
    {
        .name = "report_read_by_nobody_fails_the_inspection",
        .archive = archive_with_report_fixture,
        .arguments = INSPECTION_ALONE_UNCAPTURED,
        .exit_status = 1,
        .err = {is_empty()},
        .out = inspection_lost_its_stderr("Broken pipe"),
        .streams = {.err = ChildOutput::ReaderGone},
    },
    {
        .name = "skip_line_on_a_full_device_fails_the_inspection",
        .archive = NoArchiveFound{},
        .arguments = INSPECTION_ALONE_UNCAPTURED,
        .exit_status = 1,
        .err = {is_empty()},
        .out = inspection_lost_its_stderr("No space left on device"),
        .streams = {.err = ChildOutput::FullDevice},
    },
    {
        // A passing case's capture is dropped, never written: nothing is lost.
        .name = "captured_report_with_stderr_on_a_full_device_passes",
        .archive = archive_with_report_fixture,
        .arguments = INSPECTION_ALONE,
        .exit_status = 0,
        .err = {is_empty()},
        .out = {has_line(passed(INSPECTION)), has_line("1 passed, 0 failed")},
        .streams = {.err = ChildOutput::FullDevice},
    },
    {
        .name = "results_on_a_full_device_are_told_on_stderr",
        .archive = archive_with_report_fixture,
        .arguments = {},
        .exit_status = 1,
        .err = {is_exactly("error: standard output could not be written: No space left on "
                           "device\n")},
        .out = {is_empty()},
        .streams = {.out = ChildOutput::FullDevice},
    },
    {
        .name = "results_read_by_nobody_are_told_on_stderr",
        .archive = archive_with_report_fixture,
        .arguments = {},
        .exit_status = 1,
        .err = {is_exactly("error: standard output could not be written: Broken pipe\n")},
        .out = {is_empty()},
        .streams = {.out = ChildOutput::ReaderGone},
    },
    {
        // The report is written (to the working stream), the results are lost.
        .name = "report_written_results_lost_without_capture",
        .archive = archive_with_report_fixture,
        .arguments = INSPECTION_ALONE_UNCAPTURED,
        .exit_status = 1,
        .err = {begins_with_lines({RULE}),
                ends_with_lines({RULE, "error: standard output could not be written: Bad file "
                                       "descriptor"})},
        .out = {is_empty()},
        .streams = {.out = ChildOutput::Closed},
    },
};

// The test body is defined once, in inspect_case_table.cpp; GoogleTest joins it to this table at
// start-up, so that source must be linked into the same executable.
INSTANTIATE_TEST_SUITE_P(UnwritableOutput, InspectProgram,
                         ::testing::ValuesIn(UNWRITABLE_OUTPUT_CASES), case_name);

}  // namespace
}  // namespace marrowvale_e2e
