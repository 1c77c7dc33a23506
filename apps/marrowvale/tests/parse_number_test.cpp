// SPDX-License-Identifier: MIT
// Counts as the command line gives them: decimal, as people write them, unlike ids.

#include <marrowvale_tool/parse_number.hpp>

#include <gtest/gtest.h>

#include <optional>

namespace marrowvale_tool {
namespace {

TEST(ParseNumber, DecimalDigitsOnly) {
    EXPECT_EQ(parse_number("8", 256), 8u);
    EXPECT_EQ(parse_number("256", 256), 256u);
    EXPECT_EQ(parse_number("257", 256), std::nullopt);
    EXPECT_EQ(parse_number("0x8", 256), std::nullopt);
    EXPECT_EQ(parse_number("-1", 256), std::nullopt);
    EXPECT_EQ(parse_number("", 256), std::nullopt);
    EXPECT_EQ(parse_number("99999999999999999999", 256), std::nullopt);
}

}  // namespace
}  // namespace marrowvale_tool
