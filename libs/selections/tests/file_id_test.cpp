// SPDX-License-Identifier: MIT
// Ids and types as the command line gives them (hexadecimal, as the program prints them), and ids
// as every output prints them.

#include <marrowvale_selections/file_id.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace marrowvale_selections {
namespace {

struct IdCase {
    std::string text;
    std::optional<std::uint32_t> id;
    std::optional<std::uint32_t> decimal{};  // the decimal reading a hint may offer
};

const IdCase ID_CASES[] = {
    {"0x09000001", 0x09000001},
    {"0X09000001", 0x09000001},
    {"0x0a00000f", 0x0A00000F},
    {"0x9000001", 0x09000001},
    {"0x0", 0},
    {"0xFFFFFFFF", 0xFFFFFFFF},
    // Exactly 8 digits: the form of file names; a decimal-looking one keeps its decimal reading.
    {"09000001", 0x09000001, 9000001},
    {"0a00000F", 0x0A00000F},
    {"16777217", 0x16777217, 0x01000001},
    {"FFFFFFFF", 0xFFFFFFFF},
    // A file's name, alone or as the last part of a path: hexadecimal with no doubt.
    {"09000001.bin", 0x09000001},
    {"out/09/09000001.bin", 0x09000001},
    {"/abs/out/0A/0a00000f.bin", 0x0A00000F},
    {"./16777217.bin", 0x16777217},
    // Decimal, too long or too short, signed, or with anything beside the digits.
    {"150994945", std::nullopt},
    {"9", std::nullopt},
    {"0900001", std::nullopt},
    {"090000011", std::nullopt},
    {"0x100000000", std::nullopt},
    {"0x000000001", std::nullopt},
    {"0x", std::nullopt},
    {"", std::nullopt},
    {"-1", std::nullopt},
    {"+0x1", std::nullopt},
    {"0x-1", std::nullopt},
    {"0x12 ", std::nullopt},
    {" 0x12", std::nullopt},
    {"0x0900000G", std::nullopt},
    {"0b101", std::nullopt},
    {"out/09/09000001", std::nullopt},
    {"out/09/0900001.bin", std::nullopt},
    {"out/09000001.bin/", std::nullopt},
    {"09000001.txt", std::nullopt},
    {"0x09000001.bin", std::nullopt},
};

class ParseFileId : public ::testing::TestWithParam<IdCase> {};

TEST_P(ParseFileId, HexadecimalOnly) {
    const auto given = parse_file_id(GetParam().text);
    ASSERT_EQ(given.has_value(), GetParam().id.has_value()) << GetParam().text;
    if (!given) return;
    EXPECT_EQ(given->id, *GetParam().id);
    EXPECT_EQ(given->decimal, GetParam().decimal);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseFileId, ::testing::ValuesIn(ID_CASES));

struct TypeCase {
    std::string text;
    std::optional<std::uint8_t> type;
};

const TypeCase TYPE_CASES[] = {
    {"0x09", 0x09}, {"0X0a", 0x0A}, {"0x9", 0x09}, {"09", 0x09},     {"0A", 0x0A}, {"ff", 0xFF},
    {"9", 0x09},    {"10", 0x10},   {"0x100", {}}, {"100", {}},      {"255", {}},  {"0x", {}},
    {"", {}},       {"-1", {}},     {"0x0G", {}},  {"09000001", {}},
};

class ParseFileType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ParseFileType, HexadecimalOnly) {
    EXPECT_EQ(parse_file_type(GetParam().text), GetParam().type) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseFileType, ::testing::ValuesIn(TYPE_CASES));

TEST(FormatId, EightUpperCaseDigits) {
    EXPECT_EQ(format_id(0), "0x00000000");
    EXPECT_EQ(format_id(0x0a00000f), "0x0A00000F");
    EXPECT_EQ(format_id(0xFFFFFFFF), "0xFFFFFFFF");
}

TEST(DecimalHint, NamesBothReadings) {
    EXPECT_EQ(decimal_hint_message({0x16777217, 16777217}),
              "0x16777217 is not in the archive (ids are hexadecimal; decimal 16777217 is "
              "0x01000001)");
}

}  // namespace
}  // namespace marrowvale_selections
