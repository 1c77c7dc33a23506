// SPDX-License-Identifier: MIT
#include <marrowvale_vocabulary_checks/motion_command_checks.hpp>

#include <marrowvale_harness/harness.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace common::motion_command_names;

// Runs the shared table, lookup and classification checks as they stand, then provokes failing
// assertions to pin the exact text they print. failure_of turns a thrown TestFailure into its
// message, so each provoked mismatch can be compared as a whole string.
TEST(VocabularyChecks, PassOnTheTable) {
    EXPECT_NO_THROW(tests::table_is_strictly_sorted_for_binary_search());
    EXPECT_NO_THROW(tests::lookup_known_commands());
    EXPECT_NO_THROW(tests::classify_known_commands());
}

// Only TestFailure is caught, so any other exception reaches GoogleTest. A check that does not
// throw yields "(passed)", which equals none of the expected messages and so fails the comparison.
std::string failure_of(void (*check)()) {
    try {
        check();
    } catch (const marrowvale_harness::TestFailure& failure) {
        return failure.message;
    }
    return "(passed)";
}

// The checks' assertion messages show names quoted inside Some(...) or as None, and classes by
// their variant names.
TEST(VocabularyChecks, FailedAssertionsShowDebugForms) {
    const std::string lookup = failure_of([] {
        marrowvale_harness::assert_eq(motion_command_name(0xDEADBEEF), tests::named("Jump"));
    });
    EXPECT_EQ(lookup, "assertion `left == right` failed\n  left: None\n right: Some(\"Jump\")");

    const std::string found = failure_of([] {
        marrowvale_harness::assert_eq(motion_command_name(0x2500003B), tests::ABSENT);
    });
    EXPECT_EQ(found, "assertion `left == right` failed\n  left: Some(\"Jump\")\n right: None");

    // 0x10000185 is "OffhandKick", an attack word without a level, so it stays Action.
    const std::string classified = failure_of([] {
        marrowvale_harness::assert_eq(motion_command_class(0x10000185),
                                      MotionCommandClass::AttackHigh);
    });
    EXPECT_EQ(classified, "assertion `left == right` failed\n  left: Action\n right: AttackHigh");
}

}  // namespace
