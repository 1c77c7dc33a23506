// SPDX-License-Identifier: MIT
// Without an archive anywhere the inspection writes its one skip line and passes.

#include "inspect_case_table.hpp"

namespace marrowvale_e2e {
namespace {

const std::string SKIP_TEXT = std::string(SKIP_LINE) + "\n";

const InspectCase NO_ARCHIVE_CASES[] = {
    {
        .name = "skip_line_alone_on_stderr_without_capture",
        .archive = NoArchiveFound{},
        .arguments = {std::string(INSPECTION), "--exact", "--nocapture"},
        .exit_status = 0,
        .err = {is_exactly(SKIP_TEXT)},
        .out = {has_line(passed(INSPECTION)), has_line("1 passed, 0 failed"), lacks("SKIP")},
    },
    {
        // The vocabulary checks write nothing, so the skip line is still all there is.
        .name = "all_cases_pass_and_only_the_skip_line_is_written",
        .archive = NoArchiveFound{},
        .arguments = {"--nocapture"},
        .exit_status = 0,
        .err = {is_exactly(SKIP_TEXT)},
        .out = {has_line(passed(CLASSIFY)), has_line(passed(LOOKUP)), has_line(passed(SORTED)),
                has_line(passed(INSPECTION)), has_line("4 passed, 0 failed")},
    },
    {
        // A passing case's capture is dropped: the skip line shows nowhere.
        .name = "skip_line_captured_and_dropped",
        .archive = NoArchiveFound{},
        .arguments = {},
        .exit_status = 0,
        .err = {is_empty()},
        .out = {has_line(passed(INSPECTION)), has_line("4 passed, 0 failed"), lacks("SKIP")},
    },
};

INSTANTIATE_TEST_SUITE_P(NoArchive, InspectProgram, ::testing::ValuesIn(NO_ARCHIVE_CASES),
                         case_name);

}  // namespace
}  // namespace marrowvale_e2e
