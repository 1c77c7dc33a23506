// Ids and types as the command line gives them, and ids as every output prints them.

#include <file_id.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace marrowvale_tool {
namespace {

// One text with what each parser should make of it; nullopt means the parser must refuse the text.
struct NumberCase {
    std::string text;
    std::optional<std::uint32_t> id;
    std::optional<std::uint8_t> type;
};

// An id may fill 32 bits and a type only 8, so 255 is both, 256 is an id alone, and 4294967296,
// one past the largest id, is neither. The value decides and not the digit count: seventeen
// hexadecimal digits that come to 1 are accepted.
const NumberCase NUMBER_CASES[] = {
    {"0x09000001", 0x09000001, std::nullopt},
    {"0X09000001", 0x09000001, std::nullopt},
    {"0x0a00000f", 0x0A00000F, std::nullopt},
    {"150994945", 0x09000001, std::nullopt},
    {"0", 0, 0},
    {"0x0", 0, 0},
    {"9", 9, 9},
    {"0x09", 9, 9},
    {"0xFF", 0xFF, 0xFF},
    {"255", 255, 255},
    {"256", 256, std::nullopt},
    {"0x100", 0x100, std::nullopt},
    {"4294967295", 0xFFFFFFFF, std::nullopt},
    {"0xFFFFFFFF", 0xFFFFFFFF, std::nullopt},
    // Too large, signed, empty, or with anything beside the digits.
    {"4294967296", std::nullopt, std::nullopt},
    {"0x100000000", std::nullopt, std::nullopt},
    {"0x00000000000000001", 1, 1},
    {"-1", std::nullopt, std::nullopt},
    {"+1", std::nullopt, std::nullopt},
    {"0x-1", std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt},
    {"0x", std::nullopt, std::nullopt},
    {"x10", std::nullopt, std::nullopt},
    {"12abc", std::nullopt, std::nullopt},
    {"0x12 ", std::nullopt, std::nullopt},
    {" 12", std::nullopt, std::nullopt},
    {"0b101", std::nullopt, std::nullopt},
    {"1e3", std::nullopt, std::nullopt},
};

class ParseNumber : public ::testing::TestWithParam<NumberCase> {};

// Both parsers read the same text, so a row also checks that they agree on which spellings are
// numbers.
TEST_P(ParseNumber, AsIdAndAsType) {
    EXPECT_EQ(parse_file_id(GetParam().text), GetParam().id);
    EXPECT_EQ(parse_file_type(GetParam().text), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseNumber, ::testing::ValuesIn(NUMBER_CASES));

// The prefix stays lower case while the digits are upper case and padded with zeros to eight. The
// text expected for 0xFFFFFFFF is also a row of the table above, so that printed id can be parsed
// again.
TEST(FormatId, EightUpperCaseDigits) {
    EXPECT_EQ(format_id(0), "0x00000000");
    EXPECT_EQ(format_id(0x0a00000f), "0x0A00000F");
    EXPECT_EQ(format_id(0xFFFFFFFF), "0xFFFFFFFF");
}

}  // namespace
}  // namespace marrowvale_tool
