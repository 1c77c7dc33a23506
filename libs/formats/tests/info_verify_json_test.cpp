// SPDX-License-Identifier: MIT
// The JSON of info and verify: laid out and escaped byte for byte as the tool's scripts have
// always read it, which is what nlohmann's dump(1) writes of the same document.

#include <marrowvale_formats/info_json.hpp>
#include <marrowvale_formats/verify_json.hpp>

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_test_support/archive_writer.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace marrowvale_formats {
namespace {

using marrowvale_dat::DatDatabase;
using marrowvale_dat::DirectoryLoss;
using marrowvale_dat::Finding;
using marrowvale_dat::FindingKind;
using marrowvale_dat::VerifyReport;
using nlohmann::ordered_json;

// Builds the expected text: an indent of one space, non-ASCII characters left as they are, and
// bytes that are not UTF-8 replaced instead of making dump throw. The newline is added because
// dump ends at the closing brace. As ordered_json keeps insertion order, comparing the text checks
// the order of the keys as well.
std::string dumped(const ordered_json& document) {
    return document.dump(1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

std::string verify_text(const VerifyReport& report,
                        std::optional<std::span<const DirectoryLoss>> losses) {
    StringTextSink sink;
    write_verify_json(report, losses, sink);
    return sink.text();
}

// Compares the whole text twice, first without a list of losses and then with an empty one.
TEST(VerifyJson, IsTheDocumentOfItsCountsFindingsAndStatus) {
    VerifyReport report;
    // The first two kinds count as damage and the alias as a warning, so both arrays get entries.
    // One finding has a node and two have ids, which covers both keys; the quote and the tab need
    // escaping. The alias's partner does not appear in the expected text.
    report.findings = {
        {.kind = FindingKind::DirectoryNode, .node = 0x4C00, .message = "node \"shared\""},
        {.kind = FindingKind::Failed, .id = 0x01000003, .message = "lost\tchain"},
        {.kind = FindingKind::Alias, .id = 0x01000004, .partner = 0x01000001, .message = "w"},
    };
    // Set by hand, since no pass runs here. The damaged and warnings counts are not printed: those
    // two keys hold arrays built from the findings.
    report.totals = {.files = 9,
                     .checked = 9,
                     .decompressed = 1,
                     .motion_tables = 2,
                     .damaged = 2,
                     .warnings = 1};
    // A braced list whose elements are all pairs starting with a string becomes an object, any
    // other an array. The extra braces around the single warning therefore keep it an array of one
    // object.
    const ordered_json expected = {
        {"files", 9},
        {"files_checked", 9},
        {"decompressed", 1},
        {"motion_tables_parsed", 2},
        {"damaged",
         {{{"node", "0x00004C00"}, {"kind", "directory node"}, {"message", "node \"shared\""}},
          {{"id", "0x01000003"}, {"kind", "failed"}, {"message", "lost\tchain"}}}},
        {"warnings", {{{"id", "0x01000004"}, {"kind", "alias"}, {"message", "w"}}}},
        {"status", "damaged"},
    };
    EXPECT_EQ(verify_text(report, std::nullopt), dumped(expected));
    // An empty list adds one key after "status" and leaves the status alone, which is "damaged"
    // because of the report itself.
    ordered_json salvaged = expected;
    salvaged["losses"] = ordered_json::array();
    EXPECT_EQ(verify_text(report, std::span<const DirectoryLoss>{}), dumped(salvaged));
}

TEST(VerifyJson, TheStatusSaysHowThePassEnded) {
    const DirectoryLoss loss{.kind = DirectoryLoss::Kind::Damaged,
                             .node = 0x0C00,
                             .parent = 0x0400,
                             .error = marrowvale_dat::DatError(marrowvale_dat::error::NotFound{1})};
    // The spans in the cases and in the last check point into this vector, so it has to outlive
    // them.
    const std::vector<DirectoryLoss> one_loss{loss};
    const struct {
        const char* status;
        bool stopped;
        bool failure;
        std::uint64_t damaged;
        std::optional<std::span<const DirectoryLoss>> losses;
    } cases[] = {
        {"sound", false, false, 0, std::nullopt},
        {"sound", false, false, 0, std::span<const DirectoryLoss>{}},
        {"damaged", false, false, 1, std::nullopt},
        {"damaged", false, false, 0, std::span(one_loss)},  // the directory alone
        {"stopped", true, false, 1, std::nullopt},
        {"stopped", true, true, 0, std::nullopt},  // the archive shrank under the pass
        {"failed", false, true, 0, std::nullopt},
    };
    // The reports carry no findings, so "damaged" has to come from the damaged count or from the
    // losses. The rows with a stop also hold damage or a failure, to show that the stop wins over
    // both.
    for (const auto& pass : cases) {
        VerifyReport report;
        report.totals = {.damaged = pass.damaged, .stopped = pass.stopped};
        if (pass.failure)
            report.failure = marrowvale_dat::DatError(marrowvale_dat::error::NotFound{1});
        const ordered_json document = ordered_json::parse(verify_text(report, pass.losses));
        EXPECT_EQ(document["status"], pass.status)
            << pass.status << (pass.losses ? " with losses" : "");
    }
    VerifyReport report;
    // The report itself is empty here; the loss's node and parent are expected as eight-digit hex
    // strings, 0x0C00 as "0x00000C00".
    const ordered_json document = ordered_json::parse(verify_text(report, std::span(one_loss)));
    EXPECT_EQ(document["losses"][0]["node"], "0x00000C00");
    EXPECT_EQ(document["losses"][0]["parent"], "0x00000400");
    EXPECT_EQ(document["losses"][0]["kind"], "damaged");
}

// A path is any bytes: JSON's escapes where it needs them, and what is not UTF-8 replaced as
// nlohmann replaces it (a sequence broken off becomes one U+FFFD, and the byte that broke it
// starts what follows).
TEST(InfoJson, ThePathIsEscapedAndWhatIsNotUtf8Replaced) {
    // One small file is enough, as only the path changes between the cases.
    const auto written = marrowvale_test_support::write_archive(
        {{.id = 0x01000001, .bytes = {1, 2, 3}, .compress = false}});
    const auto database = DatDatabase::open_memory(written.bytes);
    ASSERT_TRUE(database.has_value());
    const std::string paths[] = {
        "portal.dat",
        "with \"quotes\" and \\ backslash",
        "controls \b\f\n\r\t \x01\x1F \x7F",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",   // whole characters kept
        "lone \x80 \xFF \xC0\xAF",                     // bytes no character begins with
        "cut \xC3( \xE2\x82( \xF0\x9F\x98(",           // sequences broken off
        "\xE0\x80\x80 \xED\xA0\x80 \xF4\x90\x80\x80",  // overlong, surrogate, past U+10FFFF
        "ends in \xE2\x82",
    };
    for (const std::string& path : paths) {
        StringTextSink sink;
        write_info_json(path, *database, false, sink);
        // The text starts with "{" and a newline, so the search begins at index 2 to find the end
        // of the first member's line. A newline in the path cannot end it early, because JSON
        // writes it as an escape.
        const std::string line = sink.text().substr(0, sink.text().find('\n', 2));
        // An indent of -1 dumps the path alone as a compact string; the comma is there because
        // more members follow.
        EXPECT_EQ(line, "{\n \"archive\": " +
                            ordered_json(path).dump(-1, ' ', false,
                                                    ordered_json::error_handler_t::replace) +
                            ",")
            << path;
    }
}

TEST(InfoJson, IsTheDocumentOfTheHeaderAndTheIndex) {
    // The ids' top bytes give the expected files_by_type: two files under 0x01 and one under 0x0A.
    // The 500 equal bytes are the one file expected to be counted as compressed.
    const auto written = marrowvale_test_support::write_archive({
        {.id = 0x01000001, .bytes = {1, 2, 3}},
        {.id = 0x01000002, .bytes = std::vector<std::uint8_t>(500, 7), .compress = true},
        {.id = 0x0A000001, .bytes = {4}},
    });
    const auto database = DatDatabase::open_memory(written.bytes);
    ASSERT_TRUE(database.has_value());
    const marrowvale_dat::DatHeader& header = database->header();
    // The values are read back from the opened database, so this checks the names, order and
    // formatting of the fields, not what the header holds.
    ordered_json fields = {
        {"magic", header.magic},
        {"block_size", header.block_size},
        {"file_size", header.file_size},
        {"dataset", header.dataset},
        {"subset", header.subset},
        {"free_head", header.free_head},
        {"free_tail", header.free_tail},
        {"free_count", header.free_count},
        {"root_offset", header.root_offset},
        {"new_lru", header.new_lru},
        {"old_lru", header.old_lru},
        {"use_lru", header.use_lru},
        {"master_map_id", header.master_map_id},
        {"engine_version", header.engine_version},
        {"game_version", header.game_version},
    };
    std::string hex;
    std::string text;
    for (const std::uint8_t byte : header.version_string) {
        // The separator is left out while hex is still empty, so bytes 0x41 0x00 give "41 00", and
        // "A." as text.
        hex += fmt::format("{}{:02X}", hex.empty() ? "" : " ", byte);
        // Only 0x20 to 0x7E are kept; every other byte becomes a dot, so the text is plain ASCII
        // with one character per byte.
        text.push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.');
    }
    // Appended after the other fields because their place in the text counts: the two forms of the
    // version string, then version_minor.
    fields["version_string"] = hex;
    fields["version_string_text"] = text;
    fields["version_minor"] = header.version_minor;
    const ordered_json expected = {
        {"archive", "a.dat"},
        {"size", written.bytes.size()},
        {"header", fields},
        {"files", 3},
        {"shadowed_entries", 0},
        {"compressed_files", 1},
        {"files_by_type", {{"0x01", 2}, {"0x0A", 1}}},
        {"directory", {{"nodes", 1}, {"depth", 1}}},
    };
    StringTextSink sink;
    write_info_json("a.dat", *database, false, sink);
    EXPECT_EQ(sink.text(), dumped(expected));
    // With the flag set, losses show up twice, each time as the last key: a count inside
    // "directory" and an array at the top level, 0 and empty for this archive.
    ordered_json salvaged = expected;
    salvaged["directory"]["losses"] = 0;
    salvaged["losses"] = ordered_json::array();
    StringTextSink salvage_sink;
    write_info_json("a.dat", *database, true, salvage_sink);
    EXPECT_EQ(salvage_sink.text(), dumped(salvaged));
}

}  // namespace
}  // namespace marrowvale_formats
