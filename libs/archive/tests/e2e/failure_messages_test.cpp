// SPDX-License-Identifier: MIT
// A damaged archive fails the inspection with its message in the harness's failure report on
// standard output; no report line is written before the failure, so nothing reaches stderr.

#include "inspect_case_table.hpp"

#include <utility>

namespace marrowvale_e2e {
namespace {

// Runs the inspection on three damaged archives, each with and without --nocapture, and expects
// exit status 1, an empty standard error and a fixed failure message on standard output. The
// TextCheck constants describe the messages, failed_inspection joins one of them to the checks
// that failing runs share, and FAILURE_CASES carries the result to InspectProgram. These objects
// are initialised in the order they are written, so a constant has to stand above the table that
// uses it.
const std::string NO_CAPTURED_STDERR = "---- " + std::string(INSPECTION) + " stderr ----";
// Unlike the heading of the message block, "---- name ----", these two headings name a stream, so
// looking for them cannot hit the block that holds the message.
const std::string NO_CAPTURED_STDOUT = "---- " + std::string(INSPECTION) + " stdout ----";

// What every failing inspection shows besides its message.
TextChecks failed_inspection(TextCheck message) {
    // The message check stands first, so a wrong message is the first problem reported. The four
    // spaces before the case name are part of the line that must match.
    return {
        std::move(message),
        has_line(failed(INSPECTION)),
        has_lines_in_order({"failures:", "    " + std::string(INSPECTION)}),
        has_line("0 passed, 1 failed"),
        lacks(NO_CAPTURED_STDERR),
        lacks(NO_CAPTURED_STDOUT),
    };
}

const std::vector<std::string> ONLY_INSPECTION = {std::string(INSPECTION), "--exact"};
const std::vector<std::string> ONLY_INSPECTION_NOCAPTURE = {std::string(INSPECTION), "--exact",
                                                            "--nocapture"};

// The whole message is compared. 150994945 is 0x09000001 in decimal (9 * 16777216 + 1), so both
// spellings have to change together if the table id does.
const TextCheck MUST_EXIST = failure_message_is(
    std::string(INSPECTION),
    "motion table 0x09000001 must exist in retail portal: NotFound(150994945)");
// Only the start of the message and the named field are fixed; the text between "BinRead(" and the
// field may vary.
const TextCheck HEADER_CUT_SHORT = failure_message_like(
    std::string(INSPECTION), "open client_portal.dat: BinRead(",
    {"While parsing field 'file_size' in DatHeader"});
// The parts are searched in order: the line must name field 'y' before it speaks of the unfilled
// buffer.
const TextCheck TABLE_CUT_IN_VELOCITY = failure_message_like(
    std::string(INSPECTION), "MotionTable::read should succeed on retail 0x09000001: ",
    {"While parsing field 'y' in Vector3", "failed to fill whole buffer"});

// The last three cases repeat the first three with --nocapture and reuse the same message checks,
// so a message that depended on capture would fail one of the pair.
const InspectCase FAILURE_CASES[] = {
    {
        .name = "archive_without_the_table",
        .archive = archive_without_human_table,
        .arguments = ONLY_INSPECTION,
        .exit_status = 1,
        .err = {is_empty()},
        .out = failed_inspection(MUST_EXIST),
    },
    {
        .name = "header_cut_inside_file_size",
        .archive = archive_with_truncated_header,
        .arguments = ONLY_INSPECTION,
        .exit_status = 1,
        .err = {is_empty()},
        .out = failed_inspection(HEADER_CUT_SHORT),
    },
    {
        .name = "table_cut_inside_a_velocity",
        .archive = archive_with_table_cut_in_velocity,
        .arguments = ONLY_INSPECTION,
        .exit_status = 1,
        .err = {is_empty()},
        .out = failed_inspection(TABLE_CUT_IN_VELOCITY),
    },
    // Without capture the message still goes to the failure report, and stderr stays empty.
    {
        .name = "archive_without_the_table_nocapture",
        .archive = archive_without_human_table,
        .arguments = ONLY_INSPECTION_NOCAPTURE,
        .exit_status = 1,
        .err = {is_empty()},
        .out = failed_inspection(MUST_EXIST),
    },
    {
        .name = "header_cut_inside_file_size_nocapture",
        .archive = archive_with_truncated_header,
        .arguments = ONLY_INSPECTION_NOCAPTURE,
        .exit_status = 1,
        .err = {is_empty()},
        .out = failed_inspection(HEADER_CUT_SHORT),
    },
    {
        .name = "table_cut_inside_a_velocity_nocapture",
        .archive = archive_with_table_cut_in_velocity,
        .arguments = ONLY_INSPECTION_NOCAPTURE,
        .exit_status = 1,
        .err = {is_empty()},
        .out = failed_inspection(TABLE_CUT_IN_VELOCITY),
    },
};

// The prefix must differ from those of the other tables, because they all instantiate the same
// InspectProgram suite.
INSTANTIATE_TEST_SUITE_P(FailureMessages, InspectProgram, ::testing::ValuesIn(FAILURE_CASES),
                         case_name);

}  // namespace
}  // namespace marrowvale_e2e
