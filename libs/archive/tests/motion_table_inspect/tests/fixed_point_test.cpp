// SPDX-License-Identifier: MIT
#include <motion_table_report/fixed_point.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace motion_table_report {
namespace {

// Checks the text of floats written with a fixed number of digits. Each case pairs a value and a
// digit count with the exact string expected, and one parameterized test formats them all. A
// separate test puts the `fixed1` and `fixed2` helpers inside a longer line.
struct FixedPointCase {
    float value;
    int digits;
    std::string_view expected;
};

constexpr float INF = std::numeric_limits<float>::infinity();

class FixedPointTest : public ::testing::TestWithParam<FixedPointCase> {};

TEST_P(FixedPointTest, WritesAsPrintfDoesExceptForNanAndInfinity) {
    const FixedPointCase& c = GetParam();
    EXPECT_EQ(fmt::format("{}", FixedPoint{c.value, c.digits}), c.expected);
}

// NaN prints without a sign whichever sign it carries, while infinities and zeros keep theirs. The
// large values must be written out in full, never with an exponent; 1e10f is exact in a float, so
// all its trailing digits are zeros.
INSTANTIATE_TEST_SUITE_P(
    Values, FixedPointTest,
    ::testing::Values(
        FixedPointCase{std::numeric_limits<float>::quiet_NaN(), 1, "NaN"},
        FixedPointCase{-std::numeric_limits<float>::quiet_NaN(), 2, "NaN"},
        FixedPointCase{INF, 1, "inf"},
        FixedPointCase{-INF, 2, "-inf"},
        FixedPointCase{-0.0f, 1, "-0.0"},
        FixedPointCase{-0.0f, 2, "-0.00"},
        // A small negative value rounds to zero and keeps its sign.
        FixedPointCase{-0.04f, 1, "-0.0"},
        // Exact ties go to the even digit.
        FixedPointCase{0.25f, 1, "0.2"},
        FixedPointCase{0.75f, 1, "0.8"},
        FixedPointCase{0.125f, 2, "0.12"},
        FixedPointCase{0.375f, 2, "0.38"},
        FixedPointCase{2.5f, 0, "2"},
        // Not a tie in binary: 29.97f lies below 29.97 but still rounds up.
        FixedPointCase{29.97f, 1, "30.0"},
        FixedPointCase{-183.5f, 1, "-183.5"},
        FixedPointCase{1e10f, 2, "10000000000.00"},
        FixedPointCase{std::numeric_limits<float>::max(), 2,
                       "340282346638528859811704183484516925440.00"},
        FixedPointCase{-std::numeric_limits<float>::max(), 1,
                       "-340282346638528859811704183484516925440.0"}));

// One line mixes one-digit and two-digit helpers with a negative zero and an infinity, so each
// argument must keep its own digit count.
TEST(FixedPoint, FormatsInsideALine) {
    EXPECT_EQ(fmt::format("@{}fps vel=({},{})", fixed1(30.0f), fixed2(-0.0f), fixed2(INF)),
              "@30.0fps vel=(-0.00,inf)");
}

}  // namespace
}  // namespace motion_table_report
