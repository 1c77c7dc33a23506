// SPDX-License-Identifier: MIT
#include <marrowvale_harness/debug.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace marrowvale_harness {
namespace {

namespace named {
enum class Colour { Red };
// Lives in the namespace of Colour, where argument-dependent lookup can find it from the harness's
// own namespace.
std::string_view debug_name(Colour) { return "Red"; }
}  // namespace named

TEST(DebugString, ShowsEachKindOfValueInItsDebugForm) {
    EXPECT_EQ(debug_string(std::string("x\"y")), R"("x\"y")");
    // The explicit length 4 keeps the leading null byte in the view. The bytes c2 85 are UTF-8 for
    // the control character U+0085, shown by its code point, while a lone ff is not valid UTF-8
    // and is shown as a byte.
    EXPECT_EQ(debug_string(std::string_view("\0\xc2\x85\xff", 4)), R"("\0\u{85}\xff")");
    EXPECT_EQ(debug_string("text"), R"("text")");
    EXPECT_EQ(debug_string(static_cast<const char*>(nullptr)), "null");
    EXPECT_EQ(debug_string(true), "true");
    EXPECT_EQ(debug_string('a'), "'a'");
    EXPECT_EQ(debug_string('\''), R"('\'')");
    EXPECT_EQ(debug_string('\n'), R"('\n')");
    EXPECT_EQ(debug_string('\0'), R"('\0')");
    // Needs no backslash between single quotes, unlike the same character inside a string.
    EXPECT_EQ(debug_string('"'), R"('"')");
    EXPECT_EQ(debug_string('\xff'), R"('\xff')");
    EXPECT_EQ(debug_string(-5), "-5");
    // std::uint8_t is normally an unsigned char, yet it has to print as a number.
    EXPECT_EQ(debug_string(std::uint8_t{200}), "200");
    EXPECT_EQ(debug_string(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(debug_string(1.0f), "1.0");
    // Widened to double, 0.1f would print as 0.10000000149011612.
    EXPECT_EQ(debug_string(0.1f), "0.1");
    EXPECT_EQ(debug_string(-2.5), "-2.5");
    EXPECT_EQ(debug_string(1e20), "1e+20");
    EXPECT_EQ(debug_string(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(debug_string(-std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(debug_string(named::Colour::Red), "Red");
    EXPECT_EQ(debug_string(std::optional<int>{}), "None");
    EXPECT_EQ(debug_string(std::optional<std::string_view>{"walk"}), R"(Some("walk"))");
    EXPECT_EQ(debug_string(std::optional<named::Colour>{named::Colour::Red}), "Some(Red)");
    EXPECT_EQ(debug_string(std::nullopt), "None");
}

}  // namespace
}  // namespace marrowvale_harness
