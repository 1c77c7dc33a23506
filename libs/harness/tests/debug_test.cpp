#include <marrowvale_harness/debug.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace marrowvale_harness {
namespace {

struct QuoteCase {
    std::string_view text;
    std::string_view quoted;

    friend void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.quoted; }
};

class Quotes : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quotes, EscapingWhatIsNotPrintable) { EXPECT_EQ(quote(GetParam().text), GetParam().quoted); }

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Debug, Quotes,
    ::testing::Values(QuoteCase{"", R"("")"}, QuoteCase{"plain text", R"("plain text")"},
                      QuoteCase{R"(say "hi")", R"("say \"hi\"")"},
                      QuoteCase{R"(C:\dir)", R"("C:\\dir")"},
                      QuoteCase{"it's", R"("it's")"},
                      QuoteCase{"a\nb\tc\r", R"("a\nb\tc\r")"},
                      QuoteCase{"a\0b"sv, R"("a\u{0}b")"},
                      QuoteCase{"\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},
                      // UTF-8 text stays as it is; C1 controls are escaped like C0 ones.
                      QuoteCase{"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x99\x82",
                                "\"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x99\x82\""},
                      QuoteCase{"\xc2\x85", R"("\u{85}")"},
                      // Bytes that are not UTF-8: stray, truncated, overlong, surrogate.
                      QuoteCase{"\xff", R"("\xff")"}, QuoteCase{"a\xe2\x86", R"("a\xe2\x86")"},
                      QuoteCase{"\xc0\xaf", R"("\xc0\xaf")"},
                      QuoteCase{"\xed\xa0\x80", R"("\xed\xa0\x80")"}));

namespace named {
enum class Colour { Red };
std::string_view debug_name(Colour) { return "Red"; }
}  // namespace named

TEST(DebugString, ShowsEachKindOfValueInItsDebugForm) {
    EXPECT_EQ(debug_string(std::string("x\"y")), R"("x\"y")");
    EXPECT_EQ(debug_string("text"), R"("text")");
    EXPECT_EQ(debug_string(static_cast<const char*>(nullptr)), "null");
    EXPECT_EQ(debug_string(true), "true");
    EXPECT_EQ(debug_string('a'), "'a'");
    EXPECT_EQ(debug_string('\''), R"('\'')");
    EXPECT_EQ(debug_string('\n'), R"('\n')");
    EXPECT_EQ(debug_string(-5), "-5");
    EXPECT_EQ(debug_string(std::uint8_t{200}), "200");
    EXPECT_EQ(debug_string(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(debug_string(1.0f), "1.0");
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
