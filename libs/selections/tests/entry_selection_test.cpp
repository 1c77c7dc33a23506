// SPDX-License-Identifier: MIT
// Selections resolved against an index: the union of their elements by ascending id, the elements
// that matched nothing (with the decimal hint), and an exclusion subtracted from the union.

#include <marrowvale_selections/entry_selection.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marrowvale_selections {
namespace {

using marrowvale_dat::DatFileEntry;
using marrowvale_dat::FileIndex;

// Runs parsed selections against a small index of six ids and compares the ids that come back,
// along with the places of elements that matched nothing. The helpers build the index, parse the
// texts and reduce a result to plain lists that can be compared. Two parameterised suites cover
// unions and exclusions from tables of cases; the tests after them pin down the decimal hint and
// the parse errors. The ids here must stay ascending and agree with those in the index below,
// since one case expects this whole list.
const std::vector<std::uint32_t> EVERY_ID = {0x01000001, 0x01000002, 0x09000001,
                                             0x09000002, 0x0A000001, 0x0D000003};

// Out of order, as a directory walk meets them.
FileIndex small_index() {
    std::vector<DatFileEntry> entries;
    for (const std::uint32_t id :
         {0x0A000001u, 0x01000002u, 0x09000002u, 0x01000001u, 0x09000001u, 0x0D000003u}) {
        // The checks read only ids back from the entries; offset and size are filler.
        entries.push_back({.id = id, .offset = id >> 8, .size = 1});
    }
    return FileIndex(entries);
}

Selection selection_of(const std::vector<std::string>& elements,
                       const std::vector<std::string>& types = {}) {
    auto selection = parse_selection(elements, types);
    // The message is streamed only when the check fails, so error() is read only when there is
    // one.
    EXPECT_TRUE(selection.has_value()) << selection.error();
    // After a failed parse the test goes on with an empty selection, which selects every file.
    return selection.value_or(Selection{});
}

std::vector<std::uint32_t> ids_of(const ResolvedSelection& resolved) {
    std::vector<std::uint32_t> ids;
    for (const DatFileEntry& entry : resolved.entries) ids.push_back(entry.id);
    return ids;
}

std::vector<std::size_t> unmatched_of(const ResolvedSelection& resolved) {
    std::vector<std::size_t> places;
    for (const UnmatchedElement& element : resolved.unmatched) places.push_back(element.element);
    return places;
}

// Shared by both suites, so a case type needs a `name` member. GoogleTest wants these names unique
// within a suite and made of letters, digits and underscores.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

struct UnionCase {
    std::string name;
    std::vector<std::string> elements;
    std::vector<std::string> types;
    std::vector<std::uint32_t> ids;        // ascending
    std::vector<std::size_t> unmatched{};  // places among the elements, the types after the rest
};

// In the overlapping case the id gives 0x09000002, the glob and the type each give both 09 files,
// and the range takes in its two ends, 0x01000002 and 0x09000001: three distinct ids remain. In
// the case after it, the range at place 0 and the glob at place 2 miss, and type 0E, counted after
// the three elements, is place 3.
const UnionCase UNION_CASES[] = {
    {"nothing_named_is_everything", {}, {}, EVERY_ID},
    {"overlapping_elements_give_each_file_once",
     {"0x09000002", "0900*", "0x01000002-0x09000001"},
     {"09"},
     {0x01000002, 0x09000001, 0x09000002}},
    {"unmatched_elements_in_order_beside_what_matched",
     {"0x0B000000-0x0BFFFFFF", "0x0A000001", "0C*"},
     {"0E"},
     {0x0A000001},
     {0, 2, 3}},
    {"a_selection_of_nothing_but_misses_selects_nothing", {"0x0B000001"}, {}, {}, {0}},
};

class SelectionUnion : public ::testing::TestWithParam<UnionCase> {};

TEST_P(SelectionUnion, ByAscendingIdWithWhatMatchedNothing) {
    const ResolvedSelection resolved =
        resolve_selection(selection_of(GetParam().elements, GetParam().types), small_index());
    EXPECT_EQ(ids_of(resolved), GetParam().ids);
    EXPECT_EQ(unmatched_of(resolved), GetParam().unmatched);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionUnion, ::testing::ValuesIn(UNION_CASES),
                         case_name<UnionCase>);

// Has no list of unmatched places, because the test expects none in any case.
struct ExclusionCase {
    std::string name;
    std::vector<std::string> elements;
    std::vector<std::string> excluded;
    std::vector<std::string> excluded_types;
    std::vector<std::uint32_t> ids;
};

const ExclusionCase EXCLUSION_CASES[] = {
    {"subtracted_from_the_union",
     {"0900*", "0x0A000001"},
     {"0x09000002"},
     {},
     {0x09000001, 0x0A000001}},
    {"subtracted_from_everything_when_nothing_is_named",
     {},
     {},
     {"01"},
     {0x09000001, 0x09000002, 0x0A000001, 0x0D000003}},
    {"an_empty_exclusion_excludes_nothing", {"0x0A000001"}, {}, {}, {0x0A000001}},
    // Matched, then excluded: what was asked for is there, and nothing is missing.
    {"an_element_excluded_whole_still_matched", {"0x0A000001"}, {"0A*"}, {}, {}},
    {"elements_that_match_nothing_are_no_error",
     {"01*"},
     {"0x0B000001", "0C*"},
     {"0E"},
     {0x01000001, 0x01000002}},
};

class SelectionExclusion : public ::testing::TestWithParam<ExclusionCase> {};

TEST_P(SelectionExclusion, IsSubtractedAndNeverMissing) {
    const ResolvedSelection resolved =
        resolve_selection(selection_of(GetParam().elements), small_index(),
                          selection_of(GetParam().excluded, GetParam().excluded_types));
    EXPECT_EQ(ids_of(resolved), GetParam().ids);
    // Misses among the exclusions, such as 0x0B000001, must not be reported here; only the
    // elements of the first selection count.
    EXPECT_TRUE(resolved.unmatched.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionExclusion, ::testing::ValuesIn(EXCLUSION_CASES),
                         case_name<ExclusionCase>);

// Eight bare decimal digits are read as hexadecimal; when that id is missing and the decimal
// reading names a file, the miss says so and names that file.
TEST(SelectionUnmatched, OffersTheDecimalReadingOnlyWhenItNamesAFile) {
    // 16777217 is read as 0x16777217, which is absent, but its decimal value 0x01000001 is in the
    // index. 09000003 is absent too, and its decimal reading 0x00895443 names no file either, so
    // it gets the plain message. 09000001 matches as hexadecimal and needs no hint.
    const ResolvedSelection resolved =
        resolve_selection(selection_of({"16777217", "09000003", "09000001"}), small_index());
    EXPECT_EQ(ids_of(resolved), std::vector<std::uint32_t>{0x09000001});
    // Asserted rather than expected, since the lines below index into the vector.
    ASSERT_EQ(resolved.unmatched.size(), 2u);
    EXPECT_EQ(resolved.unmatched[0].decimal_match, 0x01000001u);
    EXPECT_EQ(resolved.unmatched[0].message,
              "0x16777217 is not in the archive (ids are hexadecimal; decimal 16777217 is "
              "0x01000001)");
    EXPECT_EQ(resolved.unmatched[1].decimal_match, std::nullopt);
    EXPECT_EQ(resolved.unmatched[1].message, "0x09000003 matches no file in the archive");
}

TEST(ParseSelection, TheErrorIsTheFirstTextThatNamesNothing) {
    // 0x1 parses although the index has no such file: parsing checks form only. The second text is
    // the first bad one, and it must win over both the later "nope" and the bad type "100".
    const std::vector<std::string> elements = {"0x1", "0x0900000G", "nope"};
    const auto bad_element = parse_selection(elements, std::vector<std::string>{"100"});
    ASSERT_FALSE(bad_element.has_value());
    // Only the start is compared, which leaves the wording of the accepted forms free to change.
    EXPECT_TRUE(bad_element.error().starts_with(
        "'0x0900000G' is not a file id, range or glob: give an id as "))
        << bad_element.error();

    // With the elements valid, the types are reached: 09 passes and 100 fails for having three
    // digits.
    const auto bad_type =
        parse_selection(std::vector<std::string>{"0x1"}, std::vector<std::string>{"09", "100"});
    ASSERT_FALSE(bad_type.has_value());
    EXPECT_EQ(bad_type.error(),
              "'100' is not a file type: give the id's high byte in hexadecimal, 0x00 to 0xFF "
              "(also as 00 to FF)");
}

}  // namespace
}  // namespace marrowvale_selections
