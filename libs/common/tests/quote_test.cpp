// SPDX-License-Identifier: MIT
#include <marrowvale_common/quote.hpp>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace marrowvale_common {
namespace {

using namespace std::string_view_literals;

struct QuoteCase {
    std::string_view text;
    std::string_view quoted;

    friend void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.quoted; }
};

class Quotes : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quotes, EscapingWhatIsNotPrintable) { EXPECT_EQ(quote(GetParam().text), GetParam().quoted); }

INSTANTIATE_TEST_SUITE_P(
    Quote, Quotes,
    ::testing::Values(QuoteCase{"", R"("")"}, QuoteCase{"plain text", R"("plain text")"},
                      QuoteCase{R"(say "hi")", R"("say \"hi\"")"},
                      QuoteCase{R"(C:\dir)", R"("C:\\dir")"},
                      QuoteCase{"it's", R"("it's")"},
                      QuoteCase{"a\nb\tc\r", R"("a\nb\tc\r")"},
                      QuoteCase{"a\0b"sv, R"("a\0b")"},
                      QuoteCase{"\x01\x1b\x1f\x7f", R"("\u{1}\u{1b}\u{1f}\u{7f}")"},
                      // UTF-8 text stays as it is; C1 controls are escaped like C0 ones.
                      QuoteCase{"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x99\x82",
                                "\"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x99\x82\""},
                      QuoteCase{"\xc2\x85", R"("\u{85}")"},
                      QuoteCase{"\xc2\x80|\xc2\x9f|\xc2\xa0", "\"\\u{80}|\\u{9f}|\xc2\xa0\""},
                      // Bytes that are not UTF-8: stray, truncated, overlong, surrogate; each
                      // byte on its own, and what follows them is read afresh.
                      QuoteCase{"\xff", R"("\xff")"}, QuoteCase{"a\xe2\x86", R"("a\xe2\x86")"},
                      QuoteCase{"\xc0\xaf", R"("\xc0\xaf")"},
                      QuoteCase{"\xed\xa0\x80", R"("\xed\xa0\x80")"},
                      QuoteCase{"\xe2\xc2\x85\"", R"("\xe2\u{85}\"")"}));

TEST(AppendEscaped, EscapesItsOwnDelimiterOnly) {
    std::string out = "'";
    append_escaped(out, R"(it's "x")", '\'');
    EXPECT_EQ(out, R"('it\'s "x")");
}

}  // namespace
}  // namespace marrowvale_common
