// SPDX-License-Identifier: MIT
// The program's four cases: names, order, entries, and the file and line recorded for each, which
// must still be the line that declares its test.

#include <motion_table_inspect/registered_cases.hpp>

#include <marrowvale_test_support/source_line.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace motion_table_inspect {
namespace {

namespace checks = common::motion_command_names::tests;

using marrowvale_test_support::source_line;

// Walks the registered cases beside a hand-written table and compares them index by index, so a
// change of order fails as well. For each case it also reads the source line at the recorded
// position and compares its whole text. Moving a declaration without updating its registration
// therefore fails here. A case that is added, renamed or moved to another header needs the same
// change in this table.
TEST(RegisteredCases, NamesEntriesAndTheLinesThatDeclareThem) {
    struct Case {
        std::string_view name;
        void (*entry)();
        std::string_view file;
        std::string_view declaration;  // the whole of the line recorded
    };
    // Must equal the recorded file string exactly, since it is compared as text.
    constexpr std::string_view CHECKS =
        "libs/archive/tests/common/checks/include/marrowvale_vocabulary_checks/"
        "motion_command_checks.hpp";
    constexpr std::string_view INSPECTION =
        "libs/archive/tests/motion_table_inspect/cases/include/motion_table_inspect/"
        "inspect_case.hpp";
    const Case cases[] = {
        {"common::motion_command_names::tests::classify_known_commands",
         &checks::classify_known_commands, CHECKS, "void classify_known_commands();"},
        {"common::motion_command_names::tests::lookup_known_commands",
         &checks::lookup_known_commands, CHECKS, "void lookup_known_commands();"},
        {"common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search",
         &checks::table_is_strictly_sorted_for_binary_search, CHECKS,
         "void table_is_strictly_sorted_for_binary_search();"},
        {"inspect_human_motion_table_0x09000001", &inspect_human_motion_table_0x09000001,
         INSPECTION, "void inspect_human_motion_table_0x09000001();"},
    };
    // Has to stop the test on a mismatch, because the loop indexes both lists by the same `i`.
    ASSERT_EQ(REGISTERED_CASES.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const marrowvale_harness::TestCase& registered = REGISTERED_CASES[i];
        const Case& c = cases[i];
        EXPECT_EQ(registered.name, c.name);
        // Compares function addresses, so a correct name registered with another case's function
        // is caught.
        EXPECT_EQ(registered.entry, c.entry) << c.name;
        EXPECT_EQ(registered.kind, marrowvale_harness::TestKind::Integration) << c.name;
        EXPECT_FALSE(registered.ignored) << c.name;
        EXPECT_EQ(registered.declared_at.file, c.file) << c.name;
        // Looks up the recorded line rather than a fixed number, so edits above a declaration need
        // a new registered line but no change here.
        EXPECT_EQ(source_line(registered.declared_at.file, registered.declared_at.line),
                  c.declaration)
            << c.name << " is registered at line " << registered.declared_at.line;
    }
}

}  // namespace
}  // namespace motion_table_inspect
