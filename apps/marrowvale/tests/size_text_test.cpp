// SPDX-License-Identifier: MIT
// Sizes and times as ls shows them to people.

#include <marrowvale_tool/size_text.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace marrowvale_tool {
namespace {

TEST(HumanSize, RoundsUpInPowersOf1024) {
    // The sizes are products of small constants, written as people count them.
    // NOLINTBEGIN(bugprone-implicit-widening-of-multiplication-result)
    const struct {
        std::uint64_t bytes;
        std::string_view text;
    } cases[] = {
        {0, "0"},
        {1023, "1023"},
        {1024, "1.0K"},
        {1025, "1.1K"},  // never shown smaller than it is
        {1536, "1.5K"},
        {10 * 1024 - 1, "10K"},  // 9.99K rounds up past the last tenth
        {10 * 1024, "10K"},
        {10 * 1024 + 1, "11K"},
        {1024 * 1024 - 1, "1.0M"},  // 1023.999K is the next unit
        {1024 * 1024, "1.0M"},
        {2'411'724, "2.3M"},
        {std::numeric_limits<std::uint32_t>::max(), "4.0G"},
        {std::numeric_limits<std::uint64_t>::max(), "16E"},
    };
    // NOLINTEND(bugprone-implicit-widening-of-multiplication-result)
    for (const auto& [bytes, text] : cases) EXPECT_EQ(human_size(bytes), text) << bytes;
}

TEST(UtcDateTime, IsIso8601InUtcOverTheWholeUnsignedRange) {
    const struct {
        std::uint32_t seconds;
        std::string_view text;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {1'620'925'392, "2021-05-13T17:03:12Z"},
        {951'782'400, "2000-02-29T00:00:00Z"},    // a leap day
        {2'147'483'648, "2038-01-19T03:14:08Z"},  // past a signed 32-bit time
        {std::numeric_limits<std::uint32_t>::max(), "2106-02-07T06:28:15Z"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(utc_date_time(seconds), text) << seconds;
}

}  // namespace
}  // namespace marrowvale_tool
