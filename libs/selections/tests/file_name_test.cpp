// SPDX-License-Identifier: MIT
// The name a file has outside the archive, TT/XXXXXXXX.bin, read back to its id.

#include <marrowvale_selections/file_name.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace marrowvale_selections {
namespace {

// Checks the mapping between ids and names in both directions: fixed ids against the paths they
// must give, a round trip through the bare name, then a table of names run through the parser one
// case at a time. The folder repeats the id's top byte, so 0x0900000A lies under 09.
TEST(FilePath, TypeFolderThenEightUpperCaseDigits) {
    EXPECT_EQ(file_path(0x0900000A), std::filesystem::path("09/0900000A.bin"));
    EXPECT_EQ(file_path(0), std::filesystem::path("00/00000000.bin"));
    EXPECT_EQ(file_path(0xFFFFFFFF), std::filesystem::path("FF/FFFFFFFF.bin"));
    for (const std::uint32_t id : {0u, 0x0900000Au, 0x0A00BEEFu, 0xFFFFFFFFu}) {
        EXPECT_EQ(id_of_file_name(file_name(id)), id) << file_name(id);
    }
}

struct NameCase {
    std::string name;
    std::optional<std::uint32_t> id;
};

// Reading accepts lower-case digits though writing gives upper case, but the suffix must match
// exactly. "0x090001" is eight characters long, so its case fails on the x and not on the length.
const NameCase NAME_CASES[] = {
    {"0a00beef.bin", 0x0A00BEEF},
    {"09000001.bin", 0x09000001},
    {"0900001.bin", std::nullopt},
    {"090000011.bin", std::nullopt},
    {"0900000G.bin", std::nullopt},
    {"09000001.BIN", std::nullopt},
    {"09000001", std::nullopt},
    {".bin", std::nullopt},
    {"", std::nullopt},
    {"0x090001.bin", std::nullopt},
    {"09/09000001.bin", std::nullopt},
};

class IdOfFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(IdOfFileName, EightHexadecimalDigitsAndTheSuffix) {
    EXPECT_EQ(id_of_file_name(GetParam().name), GetParam().id) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, IdOfFileName, ::testing::ValuesIn(NAME_CASES));

}  // namespace
}  // namespace marrowvale_selections
