// SPDX-License-Identifier: MIT
#pragma once

// The program's cases, in the order the harness lists and runs them. Each names the file and line
// that declare its test, which the harness shows when the case fails outside an assertion: the
// line as the declaration's own constant gives it. A unit test checks that each line still holds
// its declaration.

#include <marrowvale_vocabulary_checks/motion_command_checks.hpp>
#include <motion_table_inspect/inspect_case.hpp>

#include <marrowvale_harness/harness.hpp>

#include <array>
#include <string_view>

namespace motion_table_inspect {

namespace vocabulary_checks = common::motion_command_names::tests;

// The headers that declare the cases' tests, from the root of the source tree.
inline constexpr std::string_view VOCABULARY_CHECKS_HEADER =
    "libs/archive/tests/common/checks/include/marrowvale_vocabulary_checks/"
    "motion_command_checks.hpp";
inline constexpr std::string_view INSPECT_CASE_HEADER =
    "libs/archive/tests/motion_table_inspect/cases/include/motion_table_inspect/inspect_case.hpp";

inline constexpr std::array<marrowvale_harness::TestCase, 4> REGISTERED_CASES{{
    {"common::motion_command_names::tests::classify_known_commands",
     &vocabulary_checks::classify_known_commands,
     {VOCABULARY_CHECKS_HEADER, vocabulary_checks::CLASSIFY_KNOWN_COMMANDS_LINE}},
    {"common::motion_command_names::tests::lookup_known_commands",
     &vocabulary_checks::lookup_known_commands,
     {VOCABULARY_CHECKS_HEADER, vocabulary_checks::LOOKUP_KNOWN_COMMANDS_LINE}},
    {"common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search",
     &vocabulary_checks::table_is_strictly_sorted_for_binary_search,
     {VOCABULARY_CHECKS_HEADER,
      vocabulary_checks::TABLE_IS_STRICTLY_SORTED_FOR_BINARY_SEARCH_LINE}},
    {"inspect_human_motion_table_0x09000001", &inspect_human_motion_table_0x09000001,
     {INSPECT_CASE_HEADER, INSPECT_HUMAN_MOTION_TABLE_LINE}},
}};

}  // namespace motion_table_inspect
