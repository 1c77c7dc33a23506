// SPDX-License-Identifier: MIT
// The harness's command line as the program's users meet it: capture, filters, --exact, --skip,
// --list, worker threads and a usage error.

#include "inspect_case_table.hpp"

namespace marrowvale_e2e {
namespace {

// Runs the inspection program with different arguments and archives and checks its exit status,
// standard error and standard output. Each InspectCase row describes one such run, and the
// instantiation at the end feeds the rows to InspectProgram. Small helpers build expected lines
// and the lists of checks that several rows share. REPORT_HEADER repeats the id and default style
// set by report_fixture_table, so the two must change together. It also has to stand above the
// case table, because namespace-scope objects of one source file are initialized in order of
// definition.
const std::string REPORT_HEADER =
    "Motion table 0x09000001 (human character) — default_style 0x8000003D (NonCombat)";

// Gives the form in which --list prints one case. The rows that use it add the line breaks, the
// blank line and the total themselves, because they compare the whole output.
std::string list_line(std::string_view name) { return std::string(name) + ": test"; }

// Only the start of the failure message is fixed here; only_the_inspection_fails asks separately
// for the part that names the field.
const std::string INSPECTION_FAILURE_PREFIX =
    "MotionTable::read should succeed on retail 0x09000001: ";

// Every case on the damaged archive: the vocabulary checks pass, the inspection alone fails.
TextChecks only_the_inspection_fails() {
    // The damaged table ends after x and three of the four bytes of y, which is why the message
    // has to name 'y'. An indented case name belongs to the failures list, so lacks_line on
    // CLASSIFY shows that a passing case is not listed there. Three passes and one failure account
    // for all four cases, with none filtered out.
    return {
        has_line(passed(CLASSIFY)),
        has_line(passed(LOOKUP)),
        has_line(passed(SORTED)),
        has_line(failed(INSPECTION)),
        has_lines_in_order({"failures:", "    " + std::string(INSPECTION), ""}),
        lacks_line("    " + std::string(CLASSIFY)),
        failure_message_like(std::string(INSPECTION), INSPECTION_FAILURE_PREFIX,
                             {"While parsing field 'y' in Vector3"}),
        has_line("test result: FAILED. 3 passed, 1 failed, 0 ignored, 0 filtered out"),
    };
}

// Each result line is looked for on its own, whatever its position, so the same list serves one
// worker thread and four, where cases may finish in any order. The one-thread row adds the order
// through with().
TextChecks all_four_pass() {
    return {has_line(passed(CLASSIFY)), has_line(passed(LOOKUP)), has_line(passed(SORTED)),
            has_line(passed(INSPECTION)),
            has_line("test result: ok. 4 passed, 0 failed, 0 ignored, 0 filtered out")};
}

// Both lists arrive by value, so appending here leaves the caller's lists alone; the added checks
// come after the first ones.
TextChecks with(TextChecks checks, TextChecks more) {
    checks.insert(checks.end(), more.begin(), more.end());
    return checks;
}

// Exit status is 0 when nothing fails, even if a filter selects nothing, 1 when a case fails and 2
// on a usage error. In each full summary line the passed, failed and filtered-out counts add up to
// the four registered cases, so registering a fifth means revising them all. Rows with
// VariableUnset leave the inspection unrun, by selection or by --list, and therefore expect empty
// standard error. The report goes to standard error, and only with --nocapture.
const InspectCase COMMAND_LINE_CASES[] = {
    // Capture.
    {
        .name = "captured_report_of_a_passing_case_is_dropped",
        .archive = archive_with_report_fixture,
        .arguments = {std::string(INSPECTION), "--exact"},
        .exit_status = 0,
        .err = {is_empty()},
        .out = {has_line(passed(INSPECTION)), has_line("1 passed, 0 failed"),
                lacks("Motion table")},
    },
    {
        .name = "nocapture_sends_the_report_to_stderr",
        .archive = archive_with_report_fixture,
        .arguments = {std::string(INSPECTION), "--exact", "--nocapture"},
        .exit_status = 0,
        .err = {begins_with_lines({RULE, REPORT_HEADER}), ends_with_lines({RULE})},
        .out = {has_line(passed(INSPECTION)), has_line("1 passed, 0 failed"),
                lacks("Motion table")},
    },
    // Selection.
    {
        .name = "filter_selects_by_part_of_the_name",
        .archive = VariableUnset{},
        .arguments = {"lookup"},
        .exit_status = 0,
        .err = {is_empty()},
        .out = {has_lines_in_order({"running 1 test", passed(LOOKUP)}),
                has_line("test result: ok. 1 passed, 0 failed, 0 ignored, 3 filtered out"),
                lacks(std::string(INSPECTION))},
    },
    {
        .name = "several_filters_select_their_union",
        .archive = VariableUnset{},
        .arguments = {"sorted", "classify", "--nocapture"},
        .exit_status = 0,
        .err = {is_empty()},
        .out = {has_line("running 2 tests"), has_line(passed(CLASSIFY)), has_line(passed(SORTED)),
                has_line("test result: ok. 2 passed, 0 failed, 0 ignored, 2 filtered out")},
    },
    {
        .name = "exact_needs_the_whole_name",
        .archive = VariableUnset{},
        .arguments = {"--exact", "lookup_known_commands"},
        .exit_status = 0,
        .err = {is_empty()},
        .out = {has_line("running 0 tests"),
                has_line("test result: ok. 0 passed, 0 failed, 0 ignored, 4 filtered out")},
    },
    {
        .name = "exact_whole_name_selects_one_case",
        .archive = VariableUnset{},
        .arguments = {"--exact", std::string(SORTED)},
        .exit_status = 0,
        .err = {is_empty()},
        .out = {has_lines_in_order({"running 1 test", passed(SORTED)}),
                has_line("test result: ok. 1 passed, 0 failed, 0 ignored, 3 filtered out")},
    },
    {
        // The inspection does not run, so not even the skip line is written.
        .name = "skip_leaves_out_the_inspection",
        .archive = VariableUnset{},
        .arguments = {"--skip", "inspect_human", "--nocapture"},
        .exit_status = 0,
        .err = {is_empty()},
        .out = {has_line("running 3 tests"), lacks(std::string(INSPECTION)),
                has_line("test result: ok. 3 passed, 0 failed, 0 ignored, 1 filtered out")},
    },
    {
        .name = "skip_of_the_vocabulary_on_a_damaged_archive_leaves_one_failure",
        .archive = archive_with_table_cut_in_velocity,
        .arguments = {"--skip", "common::motion_command_names::"},
        .exit_status = 1,
        .err = {is_empty()},
        .out = {has_line(failed(INSPECTION)),
                has_line("test result: FAILED. 0 passed, 1 failed, 0 ignored, 3 filtered out")},
    },
    // Listing.
    {
        .name = "list_names_the_four_cases_in_registration_order",
        .archive = VariableUnset{},
        .arguments = {"--list"},
        .exit_status = 0,
        .err = {is_empty()},
        .out = {is_exactly(list_line(CLASSIFY) + "\n" + list_line(LOOKUP) + "\n" +
                           list_line(SORTED) + "\n" + list_line(INSPECTION) + "\n\n4 tests\n")},
    },
    {
        .name = "list_runs_nothing_even_on_a_damaged_archive",
        .archive = archive_with_table_cut_in_velocity,
        .arguments = {"--list", "--nocapture", "inspect"},
        .exit_status = 0,
        .err = {is_empty()},
        .out = {is_exactly(list_line(INSPECTION) + "\n\n1 test\n")},
    },
    // Worker threads: the same outcomes one after another and side by side.
    {
        .name = "one_thread_runs_the_cases_in_order",
        .archive = archive_with_report_fixture,
        .arguments = {"--test-threads", "1"},
        .exit_status = 0,
        .err = {is_empty()},
        .out = with(all_four_pass(),
                    {has_lines_in_order({"running 4 tests", passed(CLASSIFY), passed(LOOKUP),
                                         passed(SORTED), passed(INSPECTION)})}),
    },
    {
        .name = "four_threads_pass_alike",
        .archive = archive_with_report_fixture,
        .arguments = {"--test-threads", "4"},
        .exit_status = 0,
        .err = {is_empty()},
        .out = all_four_pass(),
    },
    {
        .name = "four_threads_report_alike_without_capture",
        .archive = archive_with_report_fixture,
        .arguments = {"--test-threads=4", "--nocapture"},
        .exit_status = 0,
        .err = {begins_with_lines({RULE, REPORT_HEADER}), ends_with_lines({RULE})},
        .out = all_four_pass(),
    },
    {
        .name = "one_thread_on_a_damaged_archive",
        .archive = archive_with_table_cut_in_velocity,
        .arguments = {"--test-threads", "1"},
        .exit_status = 1,
        .err = {is_empty()},
        .out = only_the_inspection_fails(),
    },
    {
        .name = "four_threads_on_a_damaged_archive",
        .archive = archive_with_table_cut_in_velocity,
        .arguments = {"--test-threads", "4"},
        .exit_status = 1,
        .err = {is_empty()},
        .out = only_the_inspection_fails(),
    },
    // Usage.
    {
        .name = "unknown_option_is_a_usage_error",
        .archive = archive_with_report_fixture,
        .arguments = {"--bogus", "--nocapture"},
        .exit_status = 2,
        .err = {is_empty()},
        .out = {has_line("error: unknown option '--bogus'"), lacks("running")},
    },
};

// case_name supplies the last part of each test's name. GoogleTest needs these parts to be unique
// within the suite and made of letters, digits and underscores, which limits what a new row may be
// called.
INSTANTIATE_TEST_SUITE_P(CommandLine, InspectProgram, ::testing::ValuesIn(COMMAND_LINE_CASES),
                         case_name);

}  // namespace
}  // namespace marrowvale_e2e
