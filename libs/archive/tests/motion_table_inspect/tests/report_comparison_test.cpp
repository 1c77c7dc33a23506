// SPDX-License-Identifier: MIT
#include <motion_table_report_comparison/report_comparison.hpp>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace motion_table_report {
namespace {

// Pins how report_difference judges an actual report against an expected one: it returns nothing
// when the two agree and a description of the first mismatch when they do not. Each case joins a
// shared head, some rows and a tail, and one parameterized test checks the verdict. Rows may
// change places within their group, but their number, their repeats, their group and the lines
// around them must match. The last test fixes the wording of the message.
constexpr std::string_view ROW_A = "    from Ready(0x0003)  →  A\n";
constexpr std::string_view ROW_B = "    from Ready(0x0003)  →  B\n";
constexpr std::string_view ROW_C = "    from Ready(0x0003)  →  C\n";
constexpr std::string_view ROW_D = "    from Ready(0x0003)  →  D\n";

// Adds no separators, so each piece brings its own newline; a piece may hold several lines, as
// HEAD does.
std::string text(std::initializer_list<std::string_view> lines) {
    std::string joined;
    for (const std::string_view line : lines) joined += line;
    return joined;
}

// `what` becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct ComparisonCase {
    const char* what;
    std::string actual;
    std::string expected;
    bool agree;
};

class ReportDifferenceTest : public ::testing::TestWithParam<ComparisonCase> {};

TEST_P(ReportDifferenceTest, AppliesTheSwingGroupRule) {
    const ComparisonCase& c = GetParam();
    // The actual text goes first. The order matters, because only the expected text's hidden rows
    // may stand in for others.
    const auto difference = report_difference(c.actual, c.expected);
    EXPECT_EQ(!difference.has_value(), c.agree) << difference.value_or("(no difference)");
}

// The heading says 3 entries even in row_missing, which has two rows, so that case differs by its
// rows alone.
const std::string HEAD = "title\n  G / AttackHigh: 3 entries\n";
const std::string TAIL = "\nend\n";

// In repeats_count both sides hold the same set of rows, but A,B,B is not A,A,B, so rows must be
// counted. In the cut groups C and D are two rows the expected text does not show: "2 more" leaves
// room for both, "1 more" does not.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportDifferenceTest,
    ::testing::Values(
        ComparisonCase{"identical", text({HEAD, ROW_A, ROW_B, ROW_C, TAIL}),
                       text({HEAD, ROW_A, ROW_B, ROW_C, TAIL}), true},
        ComparisonCase{"rows_reordered", text({HEAD, ROW_C, ROW_A, ROW_B, TAIL}),
                       text({HEAD, ROW_A, ROW_B, ROW_C, TAIL}), true},
        ComparisonCase{"other_line_differs", text({"title\n  G / AttackLow: 3 entries\n", ROW_A,
                                                   ROW_B, ROW_C, TAIL}),
                       text({HEAD, ROW_A, ROW_B, ROW_C, TAIL}), false},
        ComparisonCase{"row_differs", text({HEAD, ROW_A, ROW_B, ROW_D, TAIL}),
                       text({HEAD, ROW_A, ROW_B, ROW_C, TAIL}), false},
        ComparisonCase{"repeats_count", text({HEAD, ROW_A, ROW_B, ROW_B, TAIL}),
                       text({HEAD, ROW_A, ROW_A, ROW_B, TAIL}), false},
        ComparisonCase{"row_missing", text({HEAD, ROW_A, ROW_B, TAIL}),
                       text({HEAD, ROW_A, ROW_B, ROW_C, TAIL}), false},
        ComparisonCase{"group_boundary_kept", text({HEAD, ROW_A, "  H / AttackLow\n", ROW_B, TAIL}),
                       text({HEAD, ROW_A, ROW_B, "  H / AttackLow\n", TAIL}), false},
        // Cut groups: the rows the expected text hides may take the place of shown ones.
        ComparisonCase{"cut_group_other_rows", text({HEAD, ROW_C, ROW_D, "    ... and 2 more\n"}),
                       text({HEAD, ROW_A, ROW_B, "    ... and 2 more\n"}), true},
        ComparisonCase{"cut_group_too_many_unknown",
                       text({HEAD, ROW_C, ROW_D, "    ... and 1 more\n"}),
                       text({HEAD, ROW_A, ROW_B, "    ... and 1 more\n"}), false},
        ComparisonCase{"missing_final_newline", "title\nend", "title\nend\n", false},
        ComparisonCase{"extra_line", "title\nend\nmore\n", "title\nend\n", false}),
    [](const auto& instance) { return std::string(instance.param.what); });

// Lines count from 1, and the message gives the expected line before the actual one, the reverse
// of the argument order.
TEST(ReportDifference, NamesTheFirstDifferentLine) {
    EXPECT_EQ(report_difference("a\nb\nc\n", "a\nx\nc\n"),
              "line 2:\n  expected \"x\"\n  actual   \"b\"");
}

}  // namespace
}  // namespace motion_table_report
