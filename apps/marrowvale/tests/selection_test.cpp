// SPDX-License-Identifier: MIT
// Which files ls, extract and verify work on: ids in any form the program takes, ranges, globs on
// the 8-digit form and repeated --type, as one union by ascending id; an element that matches no
// file is named on standard error and makes the status 1, while the rest is still done.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <marrowvale_test_support/temp_path.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace marrowvale_tool_test {
namespace {

using marrowvale_test_support::TempDir;

// The ids ls lists, from the first column of its lines between the header and the totals.
std::vector<std::uint32_t> listed_ids(const std::string& out) {
    // Keeps the order ls printed, unsorted, so that comparing with a case's ids also checks that
    // the listing ascends.
    std::vector<std::uint32_t> ids;
    for (const std::string& line : lines_of(out)) {
        // Leaves out the header and the totals, which do not begin with an id.
        if (!line.starts_with("0x")) continue;
        // Ten characters are "0x" and the 8 digits; std::stoul in base 16 accepts the prefix.
        ids.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(0, 10), nullptr, 16)));
    }
    return ids;
}

// The files extract wrote, by id.
std::vector<std::uint32_t> written_ids(const std::filesystem::path& folder) {
    std::vector<std::uint32_t> ids;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        // Extract puts files in folders named after the high byte. Without this, a folder "09"
        // would be read as the id 0x00000009.
        if (item.is_directory()) continue;
        ids.push_back(
            static_cast<std::uint32_t>(std::stoul(item.path().stem().string(), nullptr, 16)));
    }
    // The iterator's order is unspecified; sorted, the result can be compared with the ascending
    // ids of a case.
    std::ranges::sort(ids);
    return ids;
}

// One selection and its result, shared by three subcommands. The ids must be written in ascending
// order, whatever the order of the selection, because the listing is compared as it stands.
struct SelectionCase {
    std::string name;
    std::vector<std::string> selection;  // operands and options after the subcommand
    std::vector<std::uint32_t> ids;      // what it selects of the sound archive
};

// Both ends of a range belong to it: 01000002-09000001 takes in the files at either end. Length is
// judged by what a glob can match, not by its characters, so 100 stars and "0001" select the same
// as "*0001". "*0*0*0*0*0*0*2*" needs six zeros and then a 2, which 01000002 and 09000002 just
// have. In the last case 0x09000001 is reached through a glob and two spellings of the id, and is
// still expected once.
const SelectionCase SELECTION_CASES[] = {
    {"nothing_named_is_everything",
     {},
     {BINARY_ID, COMPRESSED_ID, SHORT_STREAM_ID, HUMAN_TABLE_ID, CREATURE_TABLE_ID, TEXT_ID,
      EMPTY_ID}},
    {"prefixed_id", {"0x9000001"}, {HUMAN_TABLE_ID}},
    {"eight_digit_id", {"09000002"}, {CREATURE_TABLE_ID}},
    {"extracted_file_path", {"out/0A/0a000001.bin"}, {TEXT_ID}},
    {"range", {"0x01000000-0x03FFFFFF"}, {BINARY_ID, COMPRESSED_ID, SHORT_STREAM_ID}},
    {"range_of_eight_digit_ids",
     {"01000002-09000001"},
     {COMPRESSED_ID, SHORT_STREAM_ID, HUMAN_TABLE_ID}},
    {"range_of_one_id", {"0x09000001-0x09000001"}, {HUMAN_TABLE_ID}},
    {"range_to_the_last_id", {"0x0D000000-0xFFFFFFFF"}, {EMPTY_ID}},
    {"glob_on_a_prefix", {"0900*"}, {HUMAN_TABLE_ID, CREATURE_TABLE_ID}},
    {"glob_with_the_prefix_ls_prints", {"0x0900*"}, {HUMAN_TABLE_ID, CREATURE_TABLE_ID}},
    {"glob_on_a_suffix", {"*0001"}, {BINARY_ID, SHORT_STREAM_ID, HUMAN_TABLE_ID, TEXT_ID}},
    {"glob_of_question_marks_lower_case", {"0a??????"}, {TEXT_ID}},
    {"glob_of_a_middle_digit", {"0?000003"}, {EMPTY_ID}},
    {"glob_of_a_run_of_stars",
     {std::string(100, '*') + "0001"},
     {BINARY_ID, SHORT_STREAM_ID, HUMAN_TABLE_ID, TEXT_ID}},
    {"glob_of_a_star_between_every_digit", {"*0*0*0*0*0*0*2*"}, {COMPRESSED_ID, CREATURE_TABLE_ID}},
    {"repeated_type",
     {"--type", "09", "--type", "0x0D"},
     {HUMAN_TABLE_ID, CREATURE_TABLE_ID, EMPTY_ID}},
    {"type_then_an_id", {"--type", "0x0a", "0x01000001"}, {BINARY_ID, TEXT_ID}},
    {"union_of_every_kind_each_once",
     {"0x0D000003", "0900*", "--type", "0A", "0x09000001", "0x01000001-0x01000001", "09000001"},
     {BINARY_ID, HUMAN_TABLE_ID, CREATURE_TABLE_ID, TEXT_ID, EMPTY_ID}},
};

class Selection : public ::testing::TestWithParam<SelectionCase> {};

// Runs the same selection through each subcommand on one archive, so a difference between them
// shows as a failure of one part of the case.
TEST_P(Selection, LsListsExtractWritesAndVerifyChecksTheSameFiles) {
    const ToolArchive archive = sound_archive();
    // Takes its arguments by value because it extends them. The selection comes after the
    // subcommand's own options and before -a, so options such as --type are mixed with operands
    // just as the case gives them.
    const auto with = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), GetParam().selection.begin(), GetParam().selection.end());
        arguments.insert(arguments.end(), {"-a", archive.path()});
        return run_tool(arguments);
    };
    const ToolRun ls = with({"ls"});
    EXPECT_EQ(ls.exit_status, 0);
    EXPECT_EQ(ls.err, "");
    EXPECT_EQ(listed_ids(ls.out), GetParam().ids);

    // A fresh folder for each case: files from another run would be counted as written by this
    // one.
    const TempDir folder;
    const ToolRun extract = with({"extract", "--to", folder.path().string()});
    EXPECT_EQ(extract.exit_status, 0);
    EXPECT_EQ(extract.err, "");
    EXPECT_EQ(written_ids(folder.path()), GetParam().ids);

    const ToolRun verify = with({"verify"});
    EXPECT_EQ(verify.exit_status, 0);
    EXPECT_EQ(verify.err, "");
    // Verify names no sound file, so the number is what can be compared. Anchored at the start, "2
    // files" cannot match within "12 files".
    EXPECT_TRUE(verify.out.starts_with(fmt::format("{} files checked (", GetParam().ids.size())))
        << verify.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, Selection, ::testing::ValuesIn(SELECTION_CASES),
                         case_name<SelectionCase>);

// A selection with at least one well-formed element that finds nothing. The messages follow the
// order of the elements, and ids holds what the remaining elements select, if there are any.
struct UnmatchedCase {
    std::string name;
    std::vector<std::string> selection;
    std::vector<std::string> messages;  // after "marrowvale: ARCHIVE: ", in the order given
    std::vector<std::uint32_t> ids;     // what is still done
};

// Eight digits are always taken as hexadecimal: 16777217 is looked up as 0x16777217. The hint
// appears because the decimal reading, 0x01000001, is a file of the archive. The same digits in a
// .bin path get no hint. An id or type is shown in its full form, so "4" becomes 0x04, while a
// glob is quoted as typed.
const UnmatchedCase UNMATCHED_CASES[] = {
    {"id", {"0x0100FFFF"}, {"0x0100FFFF matches no file in the archive"}, {}},
    {"eight_digits_meant_as_decimal",
     {"16777217"},
     {"0x16777217 is not in the archive (ids are hexadecimal; decimal 16777217 is 0x01000001)"},
     {}},
    // Its decimal reading, 0x008954A3, is no file either: no hint.
    {"eight_decimal_digits_without_a_hint",
     {"09000099"},
     {"0x09000099 matches no file in the archive"},
     {}},
    {"file_name_is_never_decimal",
     {"out/16/16777217.bin"},
     {"0x16777217 matches no file in the archive"},
     {}},
    {"range",
     {"0x02000000-0x02FFFFFF"},
     {"0x02000000-0x02FFFFFF matches no file in the archive"},
     {}},
    {"glob", {"05*"}, {"'05*' matches no file in the archive"}, {}},
    {"type", {"--type", "4"}, {"--type 0x04 matches no file in the archive"}, {}},
    {"the_others_are_still_done",
     {"0x0A000001", "0x0100FFFF", "0900*", "0x0B*"},
     {"0x0100FFFF matches no file in the archive", "'0x0B*' matches no file in the archive"},
     {HUMAN_TABLE_ID, CREATURE_TABLE_ID, TEXT_ID}},
};

class Unmatched : public ::testing::TestWithParam<UnmatchedCase> {};

// Where ids is empty, nothing may be listed, written or checked: a selection that matches nothing
// must not fall back to the whole archive, as an absent selection does.
TEST_P(Unmatched, IsNamedAndTheStatusIsOne) {
    const ToolArchive archive = sound_archive();
    // Built in full, one prefixed line per message, so that an extra message or a different order
    // fails as well.
    std::string expected_err;
    for (const std::string& message : GetParam().messages) {
        expected_err += "marrowvale: " + archive.path() + ": " + message + "\n";
    }
    const auto with = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), GetParam().selection.begin(), GetParam().selection.end());
        arguments.insert(arguments.end(), {"-a", archive.path()});
        return run_tool(arguments);
    };
    const ToolRun ls = with({"ls"});
    // The status is 1 even when other elements matched and their files were listed.
    EXPECT_EQ(ls.exit_status, 1);
    EXPECT_EQ(ls.err, expected_err);
    EXPECT_EQ(listed_ids(ls.out), GetParam().ids);

    const TempDir folder;
    const ToolRun extract = with({"extract", "--to", folder.path().string()});
    EXPECT_EQ(extract.exit_status, 1);
    EXPECT_EQ(extract.err, expected_err);
    // The files of the matching elements are still extracted; for a case without ids the folder
    // stays empty.
    EXPECT_EQ(written_ids(folder.path()), GetParam().ids);

    const ToolRun verify = with({"verify"});
    EXPECT_EQ(verify.exit_status, 1);
    EXPECT_EQ(verify.err, expected_err);
    EXPECT_TRUE(verify.out.starts_with(fmt::format("{} files checked (", GetParam().ids.size())))
        << verify.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, Unmatched, ::testing::ValuesIn(UNMATCHED_CASES),
                         case_name<UnmatchedCase>);

// Only the selected files are read: damage elsewhere does not show.
TEST(Selection, VerifyChecksOnlyTheSelectedFiles) {
    // The archive has damaged files both inside and outside what is selected below, so one archive
    // can give either status.
    const ToolArchive archive = damaged_archive();
    const ToolRun sound = run_tool({"verify", "0x09000001-0x09000002", "-a", archive.path()});
    EXPECT_EQ(sound.exit_status, 0);
    // The counts overlap: of the 2 files, both are motion tables and one of them was also
    // decompressed.
    EXPECT_EQ(sound.out, "2 files checked (1 decompressed, 2 motion tables parsed): all sound\n");
    const ToolRun damaged = run_tool({"verify", "09000003", "-a", archive.path()});
    EXPECT_EQ(damaged.exit_status, 1);
    EXPECT_TRUE(damaged.out.starts_with("motion table 0x09000003 ")) << damaged.out;
    // The damaged table is still counted as parsed. The space before the 1 keeps a number such as
    // 11 from matching.
    EXPECT_TRUE(damaged.out.ends_with(" 1 motion tables parsed): 1 damaged\n")) << damaged.out;
    // One line for the damaged table and one for the summary; damage in files that were not
    // selected would add more.
    EXPECT_EQ(lines_of(damaged.out).size(), 2u);
}

// An element whose form is wrong, unlike one that is well formed and matches nothing. It is a
// single argument, so an option needs its value joined with "=".
struct RefusedCase {
    std::string name;
    std::string element;
    std::string message;  // after "marrowvale: "
};

// Must stay above REFUSED_CASES, which joins it into its messages: within one source file, such
// objects are initialized in the order they are defined.
const std::string SELECTION_FORMS =
    "give an id as 0x and 1 to 8 hexadecimal digits (0x9000001), exactly 8 hexadecimal digits "
    "(09000001) or a path ending in XXXXXXXX.bin (out/09/09000001.bin); ids are hexadecimal, "
    "never decimal; a range as 0x09000000-0x0900FFFF; or a glob on the 8 digits, with * and ?, "
    "as '0900*' or '0x0900*'";

const RefusedCase REFUSED_CASES[] = {
    {"decimal_id", "150994945",
     "SELECTION: '150994945' is not a file id, range or glob: " + SELECTION_FORMS},
    {"backwards_range", "0x0900FFFF-0x09000000",
     "SELECTION: '0x0900FFFF-0x09000000' is not a range: its first id, 0x0900FFFF, is above its "
     "last, 0x09000000"},
    {"range_of_a_decimal_id", "0x09000000-150994945",
     "SELECTION: '0x09000000-150994945' is not a file id, range or glob: " + SELECTION_FORMS},
    {"range_missing_an_end", "0x09000000-",
     "SELECTION: '0x09000000-' is not a file id, range or glob: " + SELECTION_FORMS},
    {"glob_past_eight_digits", "090000011*",
     "SELECTION: '090000011*' is not a file id, range or glob: " + SELECTION_FORMS},
    {"glob_of_too_few_question_marks", "09??001",
     "SELECTION: '09??001' is not a file id, range or glob: " + SELECTION_FORMS},
    {"glob_of_not_a_digit", "09G*",
     "SELECTION: '09G*' is not a file id, range or glob: " + SELECTION_FORMS},
    {"decimal_type", "--type=150",
     "--type: '150' is not a file type: give the id's high byte in "
     "hexadecimal, 0x00 to 0xFF (also as 00 to FF)"},
};

class RefusedElement : public ::testing::TestWithParam<RefusedCase> {};

// The element is refused for its form alone, before anything is printed, although the archive is
// sound.
TEST_P(RefusedElement, IsAUsageErrorShowingTheAcceptedForms) {
    const ToolArchive archive = sound_archive();
    for (const std::string subcommand : {"ls", "verify"}) {
        const ToolRun run = run_tool({subcommand, "-a", archive.path(), GetParam().element});
        // Status 2 tells a usage error from the 1 given when a well-formed element matches no
        // file.
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_EQ(run.out, "");
        // Only the first line is compared, so text after it may change without breaking this test.
        EXPECT_EQ(first_line(run.err), "marrowvale: " + GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedElement, ::testing::ValuesIn(REFUSED_CASES),
                         case_name<RefusedCase>);

}  // namespace
}  // namespace marrowvale_tool_test
