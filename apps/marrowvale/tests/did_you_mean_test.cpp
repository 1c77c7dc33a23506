// SPDX-License-Identifier: MIT
// Suggestions for a mistyped name, on their own: what counts as close, and ties.

#include <marrowvale_tool/did_you_mean.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marrowvale_tool_test {
namespace {

using marrowvale_tool::did_you_mean;
using marrowvale_tool::edit_distance;

TEST(EditDistance, CountsEachEditOnce) {
    const struct {
        const char* a;
        const char* b;
        std::size_t distance;
    } cases[] = {
        {"", "", 0},         {"", "abc", 3},           {"ls", "ls", 0},    {"lst", "ls", 1},
        {"long", "lnog", 1}, {"verify", "verfiy", 1},  {"list", "ls", 2},  {"ab", "ba", 1},
        {"abc", "ca", 3},    {"kitten", "sitting", 3}, {"cat", "info", 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(edit_distance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(DidYouMean, SuggestsOnlyCloseNames) {
    const std::vector<std::string> subcommands = {"info",    "ls",     "cat",
                                                  "extract", "verify", "motion-table"};
    const std::vector<std::string> options = {"--long", "-l", "--json", "--type",
                                              "--help", "-h", "--to",   "--raw"};
    const std::vector<std::string> ties = {"--to", "--rw", "--raw", "--row"};
    const struct {
        const char* given;
        const std::vector<std::string>& candidates;
        const char* suggestion;
    } cases[] = {
        {"lst", subcommands, "; did you mean 'ls'?"},
        {"motion-tabel", subcommands, "; did you mean 'motion-table'?"},
        {"extrcat", subcommands, "; did you mean 'extract'?"},
        {"x", subcommands, ""},
        {"ca", subcommands, "; did you mean 'cat'?"},
        {"dog", subcommands, ""},
        {"frobnicate", subcommands, ""},
        {"--lnog", options, "; did you mean '--long'?"},
        // A short name is never taken for another: one edit in two characters is too many.
        {"-x", options, ""},
        // Dashes are not compared: a long name given with one dash, or a short one with two.
        {"-json", options, "; did you mean '--json'?"},
        {"--l", options, "; did you mean '-l'?"},
        // Names as close as each other are all named, and only they.
        {"--ro", ties, "; did you mean '--to', '--rw' or '--row'?"},
        {"--rtype", options, "; did you mean '--type'?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(did_you_mean(c.given, c.candidates), c.suggestion) << c.given;
    }
}

}  // namespace
}  // namespace marrowvale_tool_test
