// SPDX-License-Identifier: MIT
// The shared sample archives: the report on standard error is the expected one, by the comparison
// that lets a swing-links group show its rows in any order.

#include "inspect_case_table.hpp"

#include <filesystem>

namespace marrowvale_e2e {
namespace {

InspectCase sample_case(const std::string& name) {
    const std::string test_name = [&] {
        std::string text = name;
        for (char& c : text) c = c == '-' ? '_' : c;
        return text;
    }();
    return {
        .name = test_name,
        .archive = SampleArchive{name},
        .arguments = {std::string(INSPECTION), "--exact", "--nocapture"},
        .exit_status = 0,
        .err = {matches_report_in(std::filesystem::path(MARROWVALE_SAMPLES_DIR) /
                                  (name + ".expected.txt"))},
        .out = {has_line(passed(INSPECTION)), has_line("1 passed, 0 failed")},
    };
}

INSTANTIATE_TEST_SUITE_P(SampleArchives, InspectProgram,
                         ::testing::Values(sample_case("four-empty-maps"),
                                           sample_case("human-like-compressed"),
                                           sample_case("random-table")),
                         case_name);

}  // namespace
}  // namespace marrowvale_e2e
