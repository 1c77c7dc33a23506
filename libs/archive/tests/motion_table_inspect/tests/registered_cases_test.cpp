// SPDX-License-Identifier: MIT
// The program's four cases: names, order, entries, and the file and line recorded for each, which
// must still be the line that declares its test.

#include <motion_table_inspect/registered_cases.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#ifndef MARROWVALE_SOURCE_DIR
#error "MARROWVALE_SOURCE_DIR must name the project's source directory"
#endif

namespace motion_table_inspect {
namespace {

namespace checks = common::motion_command_names::tests;

// The text of line `number` (from 1) of a file of the source tree, or "(no such line)".
std::string source_line(std::string_view file, std::uint32_t number) {
    std::ifstream in(std::filesystem::path(MARROWVALE_SOURCE_DIR) / file);
    std::string line;
    for (std::uint32_t i = 0; i < number; ++i) {
        if (!std::getline(in, line)) return "(no such line)";
    }
    return line;
}

TEST(RegisteredCases, NamesEntriesAndTheLinesThatDeclareThem) {
    struct Case {
        std::string_view name;
        void (*entry)();
        std::string_view file;
        std::uint32_t line;
        std::string_view declaration;
    };
    constexpr std::string_view CHECKS =
        "libs/archive/tests/common/checks/include/marrowvale_vocabulary_checks/"
        "motion_command_checks.hpp";
    constexpr std::string_view INSPECTION =
        "libs/archive/tests/motion_table_inspect/cases/include/motion_table_inspect/"
        "inspect_case.hpp";
    const Case cases[] = {
        {"common::motion_command_names::tests::classify_known_commands",
         &checks::classify_known_commands, CHECKS, 23, "void classify_known_commands();"},
        {"common::motion_command_names::tests::lookup_known_commands",
         &checks::lookup_known_commands, CHECKS, 20, "void lookup_known_commands();"},
        {"common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search",
         &checks::table_is_strictly_sorted_for_binary_search, CHECKS, 16,
         "void table_is_strictly_sorted_for_binary_search();"},
        {"inspect_human_motion_table_0x09000001", &inspect_human_motion_table_0x09000001,
         INSPECTION, 41, "void inspect_human_motion_table_0x09000001();"},
    };
    ASSERT_EQ(REGISTERED_CASES.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const marrowvale_harness::TestCase& registered = REGISTERED_CASES[i];
        const Case& c = cases[i];
        EXPECT_EQ(registered.name, c.name);
        EXPECT_EQ(registered.entry, c.entry) << c.name;
        EXPECT_EQ(registered.kind, marrowvale_harness::TestKind::Integration) << c.name;
        EXPECT_FALSE(registered.ignored) << c.name;
        EXPECT_EQ(registered.declared_at.file, c.file) << c.name;
        EXPECT_EQ(registered.declared_at.line, c.line) << c.name;
        EXPECT_EQ(source_line(c.file, c.line), c.declaration) << c.name;
    }
}

}  // namespace
}  // namespace motion_table_inspect
