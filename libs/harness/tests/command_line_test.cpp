// SPDX-License-Identifier: MIT
#include <marrowvale_harness/command_line.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marrowvale_harness {
namespace {

// Quotes each argument so that an empty one, or one with spaces, stays visible in a failure
// message: {"--skip", "a b"} prints as { '--skip' 'a b' }, and no arguments as { }.
void print_arguments(const std::vector<std::string_view>& arguments, std::ostream* os) {
    *os << "{";
    for (const std::string_view argument : arguments) *os << " '" << argument << "'";
    *os << " }";
}

std::expected<Options, UsageError> parse(std::vector<std::string_view> arguments) {
    return parse_command_line(arguments);
}

// Fields that a case leaves out of `expected` keep the defaults of Options, so each case also
// checks that the other options were left alone.
struct ParseCase {
    std::vector<std::string_view> arguments;
    Options expected;

    // GoogleTest finds this friend by argument-dependent lookup and uses it to show the parameter;
    // without it the struct would appear as raw bytes.
    friend void PrintTo(const ParseCase& c, std::ostream* os) {
        print_arguments(c.arguments, os);
    }
};

class ParsesOptions : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsesOptions, IntoTheExpectedOptions) {
    const auto options = parse(GetParam().arguments);
    // ASSERT rather than EXPECT: the next line dereferences `options`, which is undefined when it
    // holds an error.
    ASSERT_TRUE(options.has_value()) << options.error().message;
    EXPECT_EQ(*options, GetParam().expected);
}

// Repeated options differ: --skip collects its values ("slow", then "huge"), while the last
// --test-threads wins (1, then 8, gives 8). A lone "-" is a filter, and after "--" even "--list"
// and "-h" are filters.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ParsesOptions,
    ::testing::Values(
        ParseCase{{}, {}},
        ParseCase{{"a::b", "c"}, {.filters = {"a::b", "c"}}},
        ParseCase{{"--exact", "a::b"}, {.filters = {"a::b"}, .exact = true}},
        ParseCase{{"--skip", "slow", "--skip=huge", "x"},
                  {.filters = {"x"}, .skips = {"slow", "huge"}}},
        // A value that looks like an option is still the value.
        ParseCase{{"--skip", "--list"}, {.skips = {"--list"}}},
        ParseCase{{"--test-threads", "3"}, {.test_threads = 3}},
        ParseCase{{"--test-threads=1", "--test-threads", "8"}, {.test_threads = 8}},
        ParseCase{{"--list", "--nocapture"}, {.list = true, .nocapture = true}},
        ParseCase{{"--help"}, {.help = true}},
        ParseCase{{"-h"}, {.help = true}},
        ParseCase{{"-"}, {.filters = {"-"}}},
        ParseCase{{"x", "--", "--list", "-h"}, {.filters = {"x", "--list", "-h"}}}));

struct UsageCase {
    std::vector<std::string_view> arguments;
    std::string message;

    friend void PrintTo(const UsageCase& c, std::ostream* os) {
        print_arguments(c.arguments, os);
    }
};

class RejectsCommandLine : public ::testing::TestWithParam<UsageCase> {};

TEST_P(RejectsCommandLine, WithAClearMessage) {
    const auto options = parse(GetParam().arguments);
    // Stops here on success, since error() may not be called on an expected that holds a value.
    ASSERT_FALSE(options.has_value());
    EXPECT_EQ(options.error().message, GetParam().message);
}

// "--test-threads" with nothing after it lacks a value, whereas "--test-threads=" has an empty one
// and fails as a number. The other bad counts are one below the minimum, a minus sign, a plus
// sign, trailing text and a number too large for 64 bits; the message quotes each as it was typed.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, RejectsCommandLine,
    ::testing::Values(
        UsageCase{{"--bogus"}, "unknown option '--bogus'"},
        UsageCase{{"a", "-x"}, "unknown option '-x'"},
        UsageCase{{"--nocapture=1"}, "option '--nocapture' takes no value"},
        UsageCase{{"--skip"}, "option '--skip' requires a value"},
        UsageCase{{"--test-threads"}, "option '--test-threads' requires a value"},
        UsageCase{{"--test-threads", "0"},
                  "--test-threads takes a whole number of at least 1, got '0'"},
        UsageCase{{"--test-threads=-2"},
                  "--test-threads takes a whole number of at least 1, got '-2'"},
        UsageCase{{"--test-threads", "+2"},
                  "--test-threads takes a whole number of at least 1, got '+2'"},
        UsageCase{{"--test-threads", "2x"},
                  "--test-threads takes a whole number of at least 1, got '2x'"},
        UsageCase{{"--test-threads="},
                  "--test-threads takes a whole number of at least 1, got ''"},
        UsageCase{{"--test-threads", "99999999999999999999999"},
                  "--test-threads takes a whole number of at least 1, got "
                  "'99999999999999999999999'"}));

struct SelectionCase {
    std::vector<std::string_view> arguments;
    // Listed in the order of `names` in the test below, because the vectors are compared element
    // by element.
    std::vector<std::string_view> selected;

    friend void PrintTo(const SelectionCase& c, std::ostream* os) {
        print_arguments(c.arguments, os);
    }
};

class SelectsCases : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectsCases, ByFiltersAndSkips) {
    // "a::b" is both a whole name and the start of "a::b::c", and "b" occurs inside three names
    // without being one, so exact and substring matching give different results.
    const std::vector<std::string_view> names = {"a::b::c", "a::b", "x::b::y", "other"};
    const auto options = parse(GetParam().arguments);
    ASSERT_TRUE(options.has_value()) << options.error().message;
    std::vector<std::string_view> selected;
    for (const std::string_view name : names) {
        if (is_selected(name, *options)) selected.push_back(name);
    }
    EXPECT_EQ(selected, GetParam().selected);
}

// Filters add up: "other" and "b::c" select one name each. A skip beats a filter: "a::" selects
// two names and "c" then removes "a::b::c". --exact governs skips too, wherever it stands:
// skipping "a::b" exactly keeps "a::b::c", which a substring skip would drop.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, SelectsCases,
    ::testing::Values(
        SelectionCase{{}, {"a::b::c", "a::b", "x::b::y", "other"}},
        SelectionCase{{"::b"}, {"a::b::c", "a::b", "x::b::y"}},
        SelectionCase{{"other", "b::c"}, {"a::b::c", "other"}},
        SelectionCase{{"nothing"}, {}},
        SelectionCase{{"--exact", "a::b"}, {"a::b"}},
        SelectionCase{{"--exact", "b"}, {}},
        SelectionCase{{"--skip", "b"}, {"other"}},
        SelectionCase{{"--skip", "a::b", "--exact"}, {"a::b::c", "x::b::y", "other"}},
        SelectionCase{{"a::", "--skip", "c", "--skip", "nothing"}, {"a::b"}}));

TEST(UsageText, NamesEveryOption) {
    const std::string text = usage_text("prog");
    EXPECT_TRUE(text.starts_with("Usage: prog [OPTIONS] [FILTER...]\n"));
    // Looks for the option spellings only, so the descriptions around them can be reworded freely;
    // the first line of the text is pinned in full above.
    for (const char* option :
         {"--exact", "--skip FILTER", "--list", "--nocapture", "--test-threads N", "--help"}) {
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace marrowvale_harness
