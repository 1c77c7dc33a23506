// SPDX-License-Identifier: MIT
#include <marrowvale_harness/assert.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace marrowvale_harness {
namespace {

// Checks the text and the place that failing assertions report. The helper runs a callable that
// has to fail and returns a copy of the caught TestFailure for the tests to inspect. If nothing is
// thrown it raises std::logic_error, which GoogleTest reports as a failure of the test; other
// exceptions pass through.
template <class Assertion>
TestFailure failure_of(Assertion assertion) {
    try {
        assertion();
    } catch (const TestFailure& failure) {
        return failure;
    }
    throw std::logic_error("the assertion did not fail");
}

TEST(AssertEq, ReportsActualAsLeftAndExpectedAsRightWhereItWasCalled) {
    // The + 1 points at the next line, so the assertion must stay directly below and on one line.
    const std::uint_least32_t line = std::source_location::current().line() + 1;
    const TestFailure failure = failure_of([] { assert_eq(std::optional<int>{}, 7); });
    EXPECT_EQ(failure.message, "assertion `left == right` failed\n  left: None\n right: 7");
    EXPECT_STREQ(failure.where.file_name(), std::source_location::current().file_name());
    EXPECT_EQ(failure.where.line(), line);
}

TEST(AssertEq, ComparesMixedSignednessByValue) {
    EXPECT_NO_THROW(assert_eq(std::uint32_t{3}, 3));
    EXPECT_NO_THROW(assert_eq(std::int64_t{-1}, -1));
    // A plain == would convert -1 to unsigned and find the two equal, so this passes only if the
    // values themselves are compared.
    EXPECT_EQ(failure_of([] { assert_eq(-1, 0xFFFFFFFFu); }).message,
              "assertion `left == right` failed\n  left: -1\n right: 4294967295");
}

TEST(AssertTrue, NamesTheCondition) {
    EXPECT_NO_THROW(assert_true(true, "never shown"));
    EXPECT_EQ(failure_of([] { assert_true(1 > 2, "one above two"); }).message,
              "assertion failed: one above two");
}

TEST(Fail, CarriesItsMessageAndLocation) {
    // Tied to the line below in the same way.
    const std::uint_least32_t line = std::source_location::current().line() + 1;
    const TestFailure failure = failure_of([] { fail("table out of order"); });
    EXPECT_EQ(failure.message, "table out of order");
    EXPECT_EQ(failure.where.line(), line);
}

}  // namespace
}  // namespace marrowvale_harness
