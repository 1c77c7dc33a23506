// SPDX-License-Identifier: MIT
// Globs match as the shell matches names, and decide in steps bounded by the pattern's length times
// the text's. The patterns that used to take exponential time are here without a clock: a return
// to the old way hangs, and the test's timeout in CTest fails it.

#include <marrowvale_tool/glob_match.hpp>

#include <gtest/gtest.h>

#include <string>

namespace marrowvale_tool {
namespace {

std::string repeated(std::string_view part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += part;
    return text;
}

struct GlobCase {
    std::string pattern;
    std::string text;
    bool matches;
};

TEST(GlobMatch, MatchesAsTheShellDoes) {
    const GlobCase cases[] = {
        {"", "", true},
        {"", "0", false},
        {"*", "", true},
        {"**", "", true},
        {"?", "", false},
        {"*?", "", false},
        {"0900*", "09000001", true},
        {"0900*", "0900", true},  // a star takes nothing
        {"0900*", "0901", false},
        {"*0001", "09000001", true},
        {"*0001", "00010002", false},
        {"????0001", "0A000001", true},
        {"????0001", "0A00001", false},  // '?' is exactly one character
        {"0?000003", "0D000003", true},
        {"09000001", "09000001", true},
        {"09000001", "09000002", false},
        // A partial match after a star has to be given up and tried one character further on.
        {"*01", "0001", true},
        {"*001", "0101001", true},
        {"*0*1", "1000", false},
        {"0*1*2", "01002", true},
        {"0*1*2", "02001", false},
        {"*1*", "00000000", false},
        {"*?1", "1", false},
        {"*?1", "01", true},
        // The characters after the last star must end the text.
        {"*1*10", "10110", true},
        {"*1*10", "101101", false},
    };
    for (const auto& [pattern, text, matches] : cases) {
        EXPECT_EQ(glob_matches(pattern, text), matches)
            << "'" << pattern << "' on '" << text << "'";
    }
}

// Each used to try every way of sharing the text out among its stars before failing.
TEST(GlobMatch, ManyStarsDecideWithoutTryingEveryWayToShareTheText) {
    const GlobCase cases[] = {
        {repeated("*", 100) + "1", "00000000", false},
        {repeated("*", 100) + "1", "00000001", true},
        {repeated("*0", 7) + "*1", "00000000", false},
        {repeated("*0", 16), "0000000000000000", true},
        {repeated("*0", 16) + "*1", repeated("0", 2000), false},
        {repeated("*?", 50) + "1", repeated("0", 2000), false},
        {repeated("*0*", 40) + "1", repeated("0", 2000) + "1", true},
    };
    for (const auto& [pattern, text, matches] : cases) {
        EXPECT_EQ(glob_matches(pattern, text), matches)
            << "'" << pattern << "' on " << text.size() << " characters";
    }
}

}  // namespace
}  // namespace marrowvale_tool
