// SPDX-License-Identifier: MIT
// ls: aligned columns under a header with a totals line, bare ids, or one JSON object per file,
// read back and compared with what the writer put in each entry; --long's size is a compressed
// file's declared length; --sort orders by size or time with ties by id.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <marrowvale_test_support/lrs_compressor.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace marrowvale_tool_test {
namespace {

using nlohmann::json;

// A line cut at its blanks, each word with the column where it starts.
struct Word {
    // Counted from zero, in characters from the start of the line.
    std::size_t start;
    std::string text;
    // One past the last character: a word of 4 characters starting at 12 ends at 16. Numbers
    // aligned to the right therefore share the same end, whatever their length.
    std::size_t end() const { return start + text.size(); }
};

// Runs of blanks count as one separator, and an empty or blank line gives no words. The last word
// has no blank after it, so find returns npos, which min cuts back to the line's length. "7 files
// 42" gives words starting at 0, 2 and 9.
std::vector<Word> words_of(const std::string& line) {
    std::vector<Word> words;
    for (std::size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        words.push_back({at, line.substr(at, end - at)});
        at = line.find_first_not_of(' ', end);
    }
    return words;
}

// A listing's rows, each word checked against the header: text columns start where their name
// does, numbers end where theirs does, and no line has trailing blanks.
std::vector<std::vector<std::string>> aligned_rows(const std::string& out,
                                                   const std::vector<std::string>& header) {
    const std::vector<std::string> lines = lines_of(out);
    EXPECT_GE(lines.size(), 2u);
    // The check above records a failure but does not leave the function, and an ASSERT cannot be
    // used where a value is returned. This return keeps front() and the loop's indexing away from
    // an output that is too short.
    if (lines.size() < 2) return {};
    const std::vector<Word> names = words_of(lines.front());
    std::vector<std::string> found;
    found.reserve(names.size());
    for (const Word& name : names) found.push_back(name.text);
    EXPECT_EQ(found, header);
    std::vector<std::vector<std::string>> rows;
    // Starts after the header and stops before the last line, which is the totals: nine lines give
    // rows 1 to 7.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const std::vector<Word> cells = words_of(lines[i]);
        EXPECT_FALSE(lines[i].ends_with(' '));
        EXPECT_EQ(cells.size(), names.size());
        std::vector<std::string> row;
        // A row with too many or too few words has already failed above; the smaller count keeps
        // the indexing within both vectors.
        for (std::size_t column = 0; column < std::min(cells.size(), names.size()); ++column) {
            // The timestamp is text only in its --long form, which ends in Z. As plain seconds it
            // is a number and aligns to the right like the others.
            const bool text_column =
                names[column].text == "id" || names[column].text == "bit_flags" ||
                (names[column].text == "timestamp" && cells[column].text.ends_with('Z'));
            if (text_column) {
                EXPECT_EQ(cells[column].start, names[column].start) << names[column].text;
            } else {
                EXPECT_EQ(cells[column].end(), names[column].end()) << names[column].text;
            }
            row.push_back(cells[column].text);
        }
        rows.push_back(row);
    }
    // The totals: the number of files under the ids, the stored bytes under the sizes.
    const std::vector<Word> totals = words_of(lines.back());
    // The line must cut into three words: the count, "files" or "file", and the sum of bytes,
    // which has to end where the size column does.
    EXPECT_EQ(totals.size(), 3u) << lines.back();
    if (totals.size() == 3) {
        EXPECT_EQ(totals[0].start, 0u);
        EXPECT_TRUE(totals[1].text == "files" || totals[1].text == "file") << lines.back();
        EXPECT_EQ(totals[2].end(), names[1].end()) << lines.back();
        // The totals join the result as a last row of only two cells, such as {"7 files", "..."}.
        // One comparison then covers a whole listing, but callers must expect one row more than
        // there are files, and must not read past the second cell of that row.
        rows.push_back({totals[0].text + " " + totals[1].text, totals[2].text});
    }
    return rows;
}

// The long header only adds a column at the end, so the first five indexes mean the same in both
// forms and the decompressed size is at index 5.
const std::vector<std::string> HEADER = {"id", "size", "bit_flags", "timestamp", "version"};
const std::vector<std::string> LONG_HEADER = {"id",        "size",    "bit_flags",
                                              "timestamp", "version", "uncompressed_size"};

// This is the stored size. For a compressed file it depends on what the compressor made of the
// content, so the tests read it from the entry instead of spelling it out.
std::string size_of(const ToolArchive& archive, std::uint32_t id) {
    return std::to_string(archive.entry(id).size);
}

// Adds up stored sizes, not decompressed ones, in 64 bits, so that a sum of large entries does not
// wrap.
std::string stored_total(const ToolArchive& archive) {
    std::uint64_t total = 0;
    for (const std::uint32_t id : archive.ids()) total += archive.entry(id).size;
    return std::to_string(total);
}

TEST(Ls, ColumnsUnderAHeaderByAscendingIdThenTheTotals) {
    const ToolArchive archive = sound_archive();
    const ToolRun run = run_tool({"ls", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    using Row = std::vector<std::string>;
    // The values 4294967295 are the largest 32 bits can hold, so a signed conversion would show
    // them as negative. The file of size 0 must still get a row of its own.
    EXPECT_EQ(aligned_rows(run.out, HEADER),
              (std::vector<Row>{
                  {"0x01000001", "3000", "-", "1600000000", "3"},
                  {"0x01000002", size_of(archive, COMPRESSED_ID), "C", "1600000001", "1"},
                  {"0x03000001", "10", "C", "7", "2"},
                  {"0x09000001", size_of(archive, HUMAN_TABLE_ID), "C", "1600000002", "9"},
                  {"0x09000002", size_of(archive, CREATURE_TABLE_ID), "-", "1600000003", "4"},
                  {"0x0A000001", "15", "-", "4294967295", "4294967295"},
                  {"0x0D000003", "0", "-", "0", "0"},
                  {"7 files", stored_total(archive)},
              }));
    // Columns as wide as their widest cell, two blanks apart.
    const std::vector<std::string> lines = lines_of(run.out);
    // An id has ten characters and two blanks follow the column, so the header's "id" is padded to
    // twelve.
    EXPECT_TRUE(lines[0].starts_with("id          ")) << lines[0];
    // The widest timestamp and version both have ten digits. The nine letters of "timestamp" thus
    // get one blank of padding besides the two between columns, and the seven of "version" get
    // three.
    EXPECT_TRUE(lines[0].ends_with("  bit_flags   timestamp     version")) << lines[0];
    EXPECT_TRUE(lines[6].ends_with("  -          4294967295  4294967295")) << lines[6];
}

TEST(Ls, LongAddsTheDecompressedSizeAndShowsTheTimeInUtc) {
    const ToolArchive archive = sound_archive();
    const ToolRun run = run_tool({"ls", "--long", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    // The lengths of the decompressed contents, which are what the last column must show for these
    // files.
    const std::string text_size = std::to_string(archive.content(COMPRESSED_ID).size());
    const std::string table_size = std::to_string(archive.content(HUMAN_TABLE_ID).size());
    const std::string creature_size = std::to_string(archive.content(CREATURE_TABLE_ID).size());
    using Row = std::vector<std::string>;
    // For a file that is not compressed both sizes agree, as with 3000 and 15. The totals still
    // add up the stored sizes, so their row is the same as without --long.
    EXPECT_EQ(aligned_rows(run.out, LONG_HEADER),
              (std::vector<Row>{
                  {"0x01000001", "3000", "-", "2020-09-13T12:26:40Z", "3", "3000"},
                  {"0x01000002", size_of(archive, COMPRESSED_ID), "C", "2020-09-13T12:26:41Z", "1",
                   text_size},
                  // Declared 1,000 bytes, though decompression yields 6.
                  {"0x03000001", "10", "C", "1970-01-01T00:00:07Z", "2", "1000"},
                  {"0x09000001", size_of(archive, HUMAN_TABLE_ID), "C", "2020-09-13T12:26:42Z", "9",
                   table_size},
                  {"0x09000002", size_of(archive, CREATURE_TABLE_ID), "-", "2020-09-13T12:26:43Z",
                   "4", creature_size},
                  // The timestamp is unsigned: its largest value is in 2106.
                  {"0x0A000001", "15", "-", "2106-02-07T06:28:15Z", "4294967295", "15"},
                  {"0x0D000003", "0", "-", "1970-01-01T00:00:00Z", "0", "0"},
                  {"7 files", stored_total(archive)},
              }));
}

TEST(Ls, HumanReadableSizesInPowersOf1024) {
    // Each size sits at an edge. 1023 is the last one shown in plain bytes and 1024 the first in
    // K. 10,241 bytes are just over 10K and, without a decimal from there on, round up to 11K.
    // 2,411,724 bytes are just under 2.3M, so they show as 2.3M. The total of 2,425,548 bytes is
    // about 2.31M and rounds up to 2.4M.
    const ToolArchive archive = archive_of_files({
        {.id = 0x0100'0001, .bytes = std::vector<std::uint8_t>(1023)},
        {.id = 0x0100'0002, .bytes = std::vector<std::uint8_t>(1024)},
        {.id = 0x0100'0003, .bytes = std::vector<std::uint8_t>(1536)},
        {.id = 0x0100'0004, .bytes = std::vector<std::uint8_t>(10 * 1024 + 1)},
        {.id = 0x0100'0005, .bytes = std::vector<std::uint8_t>(2'411'724)},
    });
    for (const std::string option : {"-H", "--human-readable"}) {
        const ToolRun run = run_tool({"ls", option, "--long", "-a", archive.path()});
        EXPECT_EQ(run.exit_status, 0);
        std::vector<std::vector<std::string>> sizes;
        for (const auto& row : aligned_rows(run.out, LONG_HEADER)) {
            // The totals row has only two cells, so an empty string stands in for its missing
            // decompressed size.
            sizes.push_back({row[1], row.size() > 5 ? row[5] : ""});
        }
        // Rounded up, as `ls -h` does: a size is never shown smaller than it is.
        EXPECT_EQ(sizes, (std::vector<std::vector<std::string>>{{"1023", "1023"},
                                                                {"1.0K", "1.0K"},
                                                                {"1.5K", "1.5K"},
                                                                {"11K", "11K"},
                                                                {"2.3M", "2.3M"},
                                                                {"2.4M", ""}}))
            << option;
    }
}

// Files alike in size and time, so that ties show.
ToolArchive tied_archive() {
    // The contents are zero bytes, since only their number matters here.
    auto file = [](std::uint32_t id, std::size_t size, std::uint32_t timestamp) {
        return FileSpec{.id = id, .bytes = std::vector<std::uint8_t>(size), .timestamp = timestamp};
    };
    return archive_of_files({
        file(0x0100'0001, 10, 500),
        file(0x0100'0002, 30, 100),
        file(0x0200'0001, 10, 500),
        file(0x0200'0002, 20, 4'000'000'000),
        file(0x0300'0001, 30, 100),
        file(0x0300'0002, 0, 0),
    });
}

TEST(Ls, SortsBySizeOrTimeWithTiesByAscendingId) {
    const ToolArchive archive = tied_archive();
    // The ids are written as eight hex digits with one blank between them. By size, the two files
    // of 30 bytes come first in id order, then the one of 20, the two of 10 and the empty one. The
    // timestamp 4,000,000,000 does not fit a signed 32-bit number, so a signed comparison would
    // sort the newest file last.
    const struct {
        std::string name;
        std::vector<std::string> arguments;
        std::string ids;
    } cases[] = {
        {"by id", {"--sort", "id"}, "01000001 01000002 02000001 02000002 03000001 03000002"},
        {"by default", {}, "01000001 01000002 02000001 02000002 03000001 03000002"},
        {"largest first",
         {"--sort", "size"},
         "01000002 03000001 02000002 01000001 02000001 03000002"},
        {"newest first",
         {"--sort", "time"},
         "02000002 01000001 02000001 01000002 03000001 03000002"},
        {"of a type", {"--sort", "size", "--type", "0x03"}, "03000001 03000002"},
    };
    for (const auto& [name, arguments, ids] : cases) {
        SCOPED_TRACE(name);
        std::string expected;
        // Each step covers eight digits and one blank. Six ids make 53 characters, so the last
        // step starts at 45 and the next, 54, ends the loop.
        for (std::size_t at = 0; at < ids.size(); at += 9) {
            expected += "0x" + ids.substr(at, 8) + "\n";
        }
        std::vector<std::string> bare = {"ls", "-1", "-a", archive.path()};
        bare.insert(bare.end(), arguments.begin(), arguments.end());
        const ToolRun run = run_tool(bare);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.out, expected);

        // The columns and the JSON follow the same order.
        std::vector<std::string> listed = {"ls", "-a", archive.path()};
        listed.insert(listed.end(), arguments.begin(), arguments.end());
        std::string columns;
        for (const auto& row : aligned_rows(run_tool(listed).out, HEADER)) {
            // Skips the totals row, whose first cell is a count and not an id.
            if (row[0].starts_with("0x")) columns += row[0] + "\n";
        }
        EXPECT_EQ(columns, expected);
        // Added only after the column run above, which uses the same argument list and must not
        // see the option.
        listed.emplace_back("--json");
        std::string objects;
        // An array keeps its order when parsed, so joining the ids in sequence checks the order of
        // the objects too.
        for (const json& object : json::parse(run_tool(listed).out)) {
            objects += object["id"].get<std::string>() + "\n";
        }
        EXPECT_EQ(objects, expected);
    }
}

TEST(Ls, BareIdsAloneWithoutHeaderOrTotals) {
    const ToolArchive archive = sound_archive();
    // -H is accepted along with -1 but changes nothing, as bare ids show no sizes.
    const ToolRun run = run_tool({"ls", "-1", "-H", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "0x01000001\n0x01000002\n0x03000001\n0x09000001\n0x09000002\n0x0A000001\n"
              "0x0D000003\n");
    EXPECT_EQ(run_tool({"ls", "-1", "--type", "0x09", "-a", archive.path()}).out,
              "0x09000001\n0x09000002\n");
    // A type that no file has gives empty output, without a line of totals.
    EXPECT_EQ(run_tool({"ls", "-1", "--type", "0x04", "-a", archive.path()}).out, "");
    // Bare ids have no fields to show as JSON or to read with --long.
    for (const std::string other : {"--json", "--long"}) {
        // Options that contradict each other end with status 2, while a failure to read the
        // archive ends with 1.
        EXPECT_EQ(run_tool({"ls", "-1", other, "-a", archive.path()}).exit_status, 2) << other;
    }
    const ToolRun unknown = run_tool({"ls", "--sort", "name", "-a", archive.path()});
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_EQ(unknown.out, "");
    // Only the start is compared, so text after the first line does not matter to this case.
    EXPECT_TRUE(unknown.err.starts_with(
        "marrowvale: --sort: 'name' is not an order: give id, size or time\n"))
        << unknown.err;
}

TEST(Ls, TypeSelectsByTheHighByte) {
    const ToolArchive archive = sound_archive();
    const ToolRun tables = run_tool({"ls", "--type", "0x09", "-a", archive.path()});
    EXPECT_EQ(tables.exit_status, 0);
    const std::vector<std::string> lines = lines_of(tables.out);
    // The header, two files and the totals. It must be an ASSERT, because the lines are indexed
    // right after it.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[1].starts_with("0x09000001  "));
    EXPECT_TRUE(lines[2].starts_with("0x09000002  "));
    EXPECT_TRUE(lines[3].starts_with("2 files  "));
    // The type is read as hex with or without 0x and in either letter case, so both spellings must
    // select the same files.
    EXPECT_EQ(run_tool({"ls", "--type", "0A", "-a", archive.path()}).out,
              run_tool({"ls", "--type", "0x0a", "-a", archive.path()}).out);

    for (const std::string type : {"0x04", "0xFF"}) {
        // Without files the widths come from the header and the totals alone: "0 files" has seven
        // characters, so "id" is padded to seven and followed by two blanks, and the 0 lines up
        // under the end of "size".
        EXPECT_EQ(run_tool({"ls", "--type", type, "-a", archive.path()}).out,
                  "id       size  bit_flags  timestamp  version\n0 files     0\n");
        EXPECT_EQ(run_tool({"ls", "--json", "--type", type, "-a", archive.path()}).out, "[]\n");
    }
}

// Every object holds exactly the entry's fields (and the decompressed size with --long).
void expect_entries(const ToolArchive& archive, const json& listing, bool long_form) {
    // An ASSERT leaves only this function and not the test that called it, and it needs the void
    // return type.
    ASSERT_TRUE(listing.is_array());
    const std::vector<std::uint32_t> ids = archive.ids();
    ASSERT_EQ(listing.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const json& object = listing[i];
        const marrowvale_dat::DatFileEntry& entry = archive.entry(ids[i]);
        SCOPED_TRACE(object.dump());
        // The keys are gathered and compared as a whole set, so an extra field fails just as a
        // missing one does.
        std::set<std::string> keys;
        for (const auto& [key, value] : object.items()) {
            keys.insert(key);
            if (key != "id") {
                // Each field but the id must be an unsigned number: a string, a negative value or
                // null fails here.
                EXPECT_TRUE(value.is_number_unsigned()) << key;
            }
        }
        std::set<std::string> expected_keys = {"id",   "bit_flags", "offset",
                                               "size", "timestamp", "version"};
        if (long_form) expected_keys.insert("uncompressed_size");
        EXPECT_EQ(keys, expected_keys);
        // Eight upper-case digits with leading zeros, such as 0x0A000001.
        EXPECT_EQ(object["id"], fmt::format("0x{:08X}", ids[i]));
        EXPECT_EQ(object["bit_flags"].get<std::uint64_t>(), entry.bit_flags);
        EXPECT_EQ(object["offset"].get<std::uint64_t>(), entry.offset);
        EXPECT_EQ(object["size"].get<std::uint64_t>(), entry.size);
        EXPECT_EQ(object["timestamp"].get<std::uint64_t>(), entry.timestamp);
        EXPECT_EQ(object["version"].get<std::uint64_t>(), entry.version);
        if (long_form) {
            // For SHORT_STREAM_ID the listed value is the declared 1000 and not the length of its
            // content; for the rest the two agree.
            const std::uint64_t expected =
                ids[i] == SHORT_STREAM_ID ? 1000 : archive.content(ids[i]).size();
            EXPECT_EQ(object["uncompressed_size"].get<std::uint64_t>(), expected);
        }
    }
}

TEST(Ls, JsonHoldsEachEntrysFields) {
    const ToolArchive archive = sound_archive();
    // The short form runs as well, to show that uncompressed_size is absent unless it is asked
    // for.
    for (const bool long_form : {false, true}) {
        std::vector<std::string> arguments = {"ls", "--json", "-a", archive.path()};
        if (long_form) arguments.emplace_back("--long");
        const ToolRun run = run_tool(arguments);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.err, "");
        expect_entries(archive, json::parse(run.out), long_form);
    }
}

TEST(Ls, AnEmptyArchiveListsNothing) {
    const ToolArchive archive = empty_archive();
    EXPECT_EQ(run_tool({"ls", "-a", archive.path()}).out,
              "id       size  bit_flags  timestamp  version\n0 files     0\n");
    EXPECT_EQ(run_tool({"ls", "-1", "-a", archive.path()}).out, "");
    // Even without files, --json writes a whole document: an empty array that a parser can read.
    const ToolRun run = run_tool({"ls", "--json", "--long", "-a", archive.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "[]\n");
}

TEST(Ls, ADeclaredLengthThatCannotBeReadIsReported) {
    const ToolArchive archive = damaged_archive();
    // The archive's length is part of the message, so it is taken from the archive itself. Both
    // output forms must report the same text.
    const std::string message =
        "marrowvale: " + archive.path() +
        ": the block chain of file 0x02000001 runs past the end of the archive at 0x7FFFFF00 (" +
        std::to_string(archive.length()) + " bytes)\n";

    // Without --long nothing is read.
    EXPECT_EQ(run_tool({"ls", "-a", archive.path()}).exit_status, 0);

    const ToolRun text = run_tool({"ls", "--long", "-a", archive.path()});
    // The status tells of the failure although the listing is still complete, as the row count
    // below shows.
    EXPECT_EQ(text.exit_status, 1);
    EXPECT_EQ(text.err, message);
    const auto rows = aligned_rows(text.out, LONG_HEADER);
    // One row per file and one for the totals. The ASSERT guards the access to rows[2], the third
    // file by id.
    ASSERT_EQ(rows.size(), archive.ids().size() + 1);
    // The other fields come from the entry and are shown as usual; only the length that could not
    // be read becomes "?".
    EXPECT_EQ(rows[2], (std::vector<std::string>{"0x02000001", "12", "C", "1970-01-01T00:00:00Z",
                                                 "0", "?"}));

    const ToolRun listing = run_tool({"ls", "--long", "--json", "-a", archive.path()});
    EXPECT_EQ(listing.exit_status, 1);
    EXPECT_EQ(listing.err, message);
    const json objects = json::parse(listing.out);
    // JSON has null where the columns have "?", so the key is still there and a reader cannot take
    // it for a number.
    EXPECT_TRUE(objects[2]["uncompressed_size"].is_null());
    EXPECT_EQ(objects[2]["id"], "0x02000001");
}

}  // namespace
}  // namespace marrowvale_tool_test
