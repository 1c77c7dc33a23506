// SPDX-License-Identifier: MIT
#include <marrowvale_common/utf8.hpp>

#include <gtest/gtest.h>

#include <string_view>

namespace marrowvale_common {
namespace {

using namespace std::string_view_literals;

// Table-driven checks of decoding, followed by checks of whole texts. Each row goes to one
// parameterised test, which compares the decoded code point and length, or expects failure from
// both decode_utf8 and is_valid_utf8. The last test covers what single sequences cannot show:
// empty text, several sequences in a row, and a fault after a good start.
struct DecodeCase {
    const char* what;
    std::string_view text;
    char32_t code_point;
    std::size_t length;  // 0: no sequence starts the text

    // Makes googletest describe a failing row by its label instead of its raw bytes.
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.what; }
};

class DecodesUtf8 : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodesUtf8, TheSequenceAtTheStart) {
    const DecodeCase& c = GetParam();
    const auto sequence = decode_utf8(c.text);
    // No well-formed sequence has length 0, so it can mark the failing rows; their code_point is
    // not compared.
    if (c.length == 0) {
        EXPECT_FALSE(sequence.has_value());
        EXPECT_FALSE(is_valid_utf8(c.text));
        return;
    }
    // ASSERT_TRUE returns from the test on failure, so an empty optional is not dereferenced
    // below.
    ASSERT_TRUE(sequence.has_value());
    // NOLINTBEGIN(bugprone-unchecked-optional-access): the check does not see ASSERT_TRUE return.
    EXPECT_EQ(sequence->code_point, c.code_point);
    EXPECT_EQ(sequence->length, c.length);
    // NOLINTEND(bugprone-unchecked-optional-access)
}

// The NUL row needs the sv suffix, since a view built from a plain char pointer would end at the
// NUL and be empty. Literals are split before an "a" because a hex escape would otherwise swallow
// it as another digit. The rejected rows sit just past a limit: F4 90 80 80 would be 0x110000, and
// E0 9F BF would be 0x7FF, which fits in two bytes.
INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodesUtf8,
    ::testing::Values(
        // The smallest and largest code point of each length; what follows is not read.
        DecodeCase{"NUL", "\0z"sv, 0x0, 1},
        DecodeCase{"DEL", "\x7f", 0x7F, 1},
        DecodeCase{"two bytes, smallest", "\xc2\x80", 0x80, 2},
        DecodeCase{"two bytes, largest", "\xdf\xbf", 0x7FF, 2},
        DecodeCase{"three bytes, smallest", "\xe0\xa0\x80", 0x800, 3},
        DecodeCase{"last before the surrogates", "\xed\x9f\xbf", 0xD7FF, 3},
        DecodeCase{"first after the surrogates", "\xee\x80\x80", 0xE000, 3},
        DecodeCase{"three bytes, largest", "\xef\xbf\xbf", 0xFFFF, 3},
        DecodeCase{"four bytes, smallest", "\xf0\x90\x80\x80", 0x10000, 4},
        DecodeCase{"largest code point", "\xf4\x8f\xbf\xbf" "a", 0x10FFFF, 4},
        // Not well-formed.
        DecodeCase{"stray continuation byte", "\x80", 0, 0},
        DecodeCase{"cut short", "\xe2\x86", 0, 0},
        DecodeCase{"continuation replaced by ASCII", "\xe2" "a\x92", 0, 0},
        DecodeCase{"overlong two bytes", "\xc1\xbf", 0, 0},
        DecodeCase{"overlong three bytes", "\xe0\x9f\xbf", 0, 0},
        DecodeCase{"overlong four bytes", "\xf0\x8f\xbf\xbf", 0, 0},
        DecodeCase{"first surrogate", "\xed\xa0\x80", 0, 0},
        DecodeCase{"last surrogate", "\xed\xbf\xbf", 0, 0},
        DecodeCase{"above U+10FFFF", "\xf4\x90\x80\x80", 0, 0},
        DecodeCase{"five-byte lead", "\xf8\x88\x80\x80\x80", 0, 0},
        DecodeCase{"byte FF", "\xff", 0, 0}));

TEST(Utf8, AWholeTextIsValidOnlyWhenEverySequenceIs) {
    // Empty text has no sequence to decode, yet it is valid as a whole, because the loop finds
    // nothing to reject.
    EXPECT_FALSE(decode_utf8("").has_value());
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_TRUE(is_valid_utf8("caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x99\x82"));
    EXPECT_TRUE(is_valid_utf8("a\0b"sv));
    // The text starts well, so only a walk to its end finds the sequence cut short.
    EXPECT_FALSE(is_valid_utf8("caf\xc3\xa9 \xe2\x86"));
    EXPECT_FALSE(is_valid_utf8("/tmp/\xff\xfe-x"));
}

}  // namespace
}  // namespace marrowvale_common
