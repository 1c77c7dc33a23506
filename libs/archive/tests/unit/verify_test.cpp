// SPDX-License-Identifier: MIT
// verify: what each outcome of the pass becomes, in which order, counted how, over a selection.

#include "archive_fixture.hpp"

#include <marrowvale_dat/verify.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

namespace marrowvale_dat::testing {
namespace {

using marrowvale_test_support::BlockLayout;
using marrowvale_test_support::FileSpec;
using marrowvale_test_support::WrittenArchive;
using marrowvale_test_support::WrittenFile;
using marrowvale_test_support::WrittenNode;

// Builds small archives with deliberate flaws, opens them as databases and compares the
// verification report with hand-written expectations. One shared archive holds the file-level
// flaws and is built anew by each of the first three tests; the last test damages a directory node
// instead. Flaws must be in the written archive before it is opened, since the report comes from
// the opened database. File findings are compared through a common helper, while totals, shared
// offsets and message texts are checked in the tests themselves.
constexpr std::uint32_t STORED_ID = 0x01000001;
// The ids ascend in the order declared here. Findings are expected in id order, so renumbering one
// also means reordering the expected lists and the positions used to index the findings.
constexpr std::uint32_t COMPRESSED_ID = 0x01000002;
constexpr std::uint32_t LOST_CHAIN_ID = 0x01000003;
constexpr std::uint32_t ALIAS_ID = 0x01000004;
constexpr std::uint32_t OVERLAP_ID = 0x01000005;
constexpr std::uint32_t TWICE_ID = 0x01000006;
constexpr std::uint32_t TABLE_ID = 0x09000001;
constexpr std::uint32_t CUT_TABLE_ID = 0x09000002;
// Far larger than any offset in these small archives, so a chain starting here has no first block
// to read.
constexpr std::uint32_t PAST_THE_END = 0x7FFFFF00;

// The id written inside the table is the id the file is stored under, so a table left whole gives
// no finding.
Bytes table_bytes(std::uint32_t id) {
    file_type::motion_table::MotionTable table;
    table.id = id;
    table.default_style = 0x8000003C;
    return marrowvale_test_support::serialize_motion_table(table);
}

// One of each finding: a chain past the archive's end, an alias of the stored file, a file whose
// chain starts in the stored file's second block, an id listed twice, a table cut short; beside
// them a compressed file and a sound table. Written once to learn where the stored file's blocks
// lie, then again with the entries pointing there: the layout does not depend on the entries.
WrittenArchive every_finding() {
    const auto with_entries = [](const WrittenFile* stored) {
        // Keeping only the first 10 bytes leaves an entry that reads without trouble but whose
        // content ends too early. The fault therefore shows when the table is parsed, not when the
        // file is fetched.
        const Bytes cut = table_bytes(CUT_TABLE_ID);
        std::vector<FileSpec> specs = {
            {.id = STORED_ID, .bytes = patterned(3000, 1)},
            {.id = COMPRESSED_ID, .bytes = Bytes(2000, 'a'), .compress = true},
            {.id = LOST_CHAIN_ID, .bytes = text_bytes("lost"), .entry_offset = PAST_THE_END},
            {.id = ALIAS_ID, .bytes = text_bytes("alias")},
            {.id = OVERLAP_ID, .bytes = text_bytes("overlap")},
            {.id = TWICE_ID, .bytes = text_bytes("first")},
            {.id = TWICE_ID, .bytes = text_bytes("second")},
            {.id = TABLE_ID, .bytes = table_bytes(TABLE_ID)},
            {.id = CUT_TABLE_ID, .bytes = {cut.begin(), cut.begin() + 10}},
        };
        // Positions 3 and 4 are the alias and the overlap in the list above, so inserting a spec
        // before them would redirect the wrong entries.
        if (stored != nullptr) {
            specs[3].entry_offset = stored->entry.offset;
            specs[3].entry_size = stored->entry.size;
            // With 1020 data bytes to a block, the stored file's 3000 bytes fill 1020, 1020 and
            // 960. Starting at its second block, 1500 bytes take 1020 there and 480 from the
            // third, so the chain stays wholly inside the stored file.
            specs[4].entry_offset = stored->blocks[1];
            specs[4].entry_size = 1500;
        }
        return marrowvale_test_support::write_archive(specs);
    };
    // The first archive has to outlive the second call, which reads offsets through a pointer into
    // it. The stored file must stay first in the list for front() to find it.
    const WrittenArchive first = with_entries(nullptr);
    return with_entries(&first.files.front());
}

struct Expected {
    FindingKind kind;
    std::uint32_t id;
    // Left unset, this expects that the finding has no partner, not that any partner will do.
    std::optional<std::uint32_t> partner{};
    bool shared = false;
};

void expect_findings(const VerifyReport& report, const std::vector<Expected>& expected) {
    // A fatal assertion leaves only this helper, which is enough to keep the loop from indexing
    // past the shorter list.
    ASSERT_EQ(report.findings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Finding& finding = report.findings[i];
        SCOPED_TRACE(finding.message);
        EXPECT_EQ(finding.kind, expected[i].kind);
        EXPECT_EQ(finding.id, expected[i].id);
        EXPECT_EQ(finding.partner, expected[i].partner);
        // Only the presence of shared bytes is compared, because their offsets depend on the
        // layout; the first test checks where they begin.
        EXPECT_EQ(finding.shared.has_value(), expected[i].shared);
        EXPECT_FALSE(finding.node.has_value());
    }
}

std::vector<DatFileEntry> all_of(const DatDatabase& database) {
    return {database.files().begin(), database.files().end()};
}

TEST(Verify, EachOutcomeBecomesItsFindingInIdOrderWhateverTheThreads) {
    const WrittenArchive archive = every_finding();
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    const std::vector<DatFileEntry> entries = all_of(*opened);
    std::optional<VerifyReport> first;
    for (const unsigned jobs : {1u, 3u}) {
        SCOPED_TRACE(jobs);
        // Atomic because with three jobs the callback may run on several threads at once.
        std::atomic<std::uint64_t> progressed{0};
        const VerifyReport report =
            verify(*opened, entries,
                   {.jobs = jobs, .progress = [&](const DatFileEntry&) { ++progressed; }});
        EXPECT_FALSE(report.failure.has_value());
        expect_findings(report, {
                                    {FindingKind::Failed, LOST_CHAIN_ID},
                                    {FindingKind::Alias, ALIAS_ID, STORED_ID},
                                    {FindingKind::Refused, OVERLAP_ID, STORED_ID, true},
                                    {FindingKind::Shadowed, TWICE_ID},
                                    {FindingKind::MotionTable, CUT_TABLE_ID},
                                });
        // The failed chain, the refused overlap and the cut table make 3 damaged; the alias and
        // the shadowed id make 2 warnings. The cut table still counts among the 2 motion tables,
        // and flawed files still count as checked.
        EXPECT_EQ(report.totals, (VerifyTotals{.files = entries.size(),
                                               .checked = entries.size(),
                                               .decompressed = 1,
                                               .motion_tables = 2,
                                               .damaged = 3,
                                               .warnings = 2}));
        EXPECT_EQ(progressed.load(), entries.size());
        // The refusal names the bytes it shares, where the stored file's second block begins.
        const Finding& refused = report.findings[2];
        EXPECT_EQ(refused.offset, refused.shared->first);
        EXPECT_NE(refused.message.find(fmt::format("0x{:08X}", refused.shared->first)),
                  std::string::npos);
        EXPECT_EQ(report.findings[1].message,
                  "warning: 0x01000004 is an alias of 0x01000001: the same offset, size and "
                  "flags");
        // The run with one job has nothing to compare with; the run with three must then give
        // equal findings.
        if (first) {
            EXPECT_EQ(report.findings, first->findings);
        }
        first = report;
    }
}

TEST(Verify, OnlyWhatIsSelectedIsCheckedOrWarnedOf) {
    const WrittenArchive archive = every_finding();
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    const auto picked = [&](std::initializer_list<std::uint32_t> ids) {
        std::vector<DatFileEntry> entries;
        // The result of find is dereferenced unchecked, so each id passed in must exist in the
        // archive. An id listed twice yields one entry here.
        for (const std::uint32_t id : ids) entries.push_back(*opened->files().find(id));
        return entries;
    };
    const struct {
        const char* name;
        std::vector<DatFileEntry> entries;
        std::vector<Expected> expected;
    } cases[] = {
        {"nothing", {}, {}},
        {"the sound files", picked({STORED_ID, COMPRESSED_ID, TABLE_ID}), {}},
        {"the id listed twice", picked({TWICE_ID}), {{FindingKind::Shadowed, TWICE_ID}}},
        // Without the file they concern, the overlap is refused all the same, and the alias is
        // read as that file would be.
        {"without the stored file",
         picked({ALIAS_ID, OVERLAP_ID}),
         {{FindingKind::Refused, OVERLAP_ID, STORED_ID, true}}},
    };
    for (const auto& selection : cases) {
        SCOPED_TRACE(selection.name);
        const VerifyReport report = verify(*opened, selection.entries);
        expect_findings(report, selection.expected);
        EXPECT_EQ(report.totals.files, selection.entries.size());
        EXPECT_EQ(report.totals.checked, selection.entries.size());
        EXPECT_FALSE(report.totals.stopped);
    }
}

TEST(Verify, AStopAskedForBeforeTheStartChecksNothingAndSaysSo) {
    const WrittenArchive archive = every_finding();
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    const std::atomic<bool> stop{true};
    const std::vector<DatFileEntry> entries = all_of(*opened);
    const VerifyReport report = verify(*opened, entries, {.stop = &stop});
    EXPECT_FALSE(report.failure.has_value());
    EXPECT_TRUE(report.totals.stopped);
    // Only a shortfall is required, not a count of zero. The stop shows in the totals and leaves
    // the failure empty.
    EXPECT_LT(report.totals.checked, entries.size());
}

// A node whose chain runs on into its first child's first block, as in the pass's own tests.
TEST(Verify, AnOverlappingDirectoryNodeIsDamageWhateverIsSelected) {
    std::vector<FileSpec> specs;
    for (std::uint32_t id = 1; id <= 6; ++id)
        specs.push_back({.id = id, .bytes = patterned(900, id)});
    WrittenArchive archive = marrowvale_test_support::write_archive(
        specs, {.layout = BlockLayout::Contiguous, .tree = {2, 2}});
    const WrittenNode& root = archive.nodes[archive.root];
    // A branch holds its child's offset, so the child is looked up by that offset, not by its
    // place in the node list.
    const auto child = std::ranges::find(archive.nodes, root.branches[0], &WrittenNode::offset);
    ASSERT_NE(child, archive.nodes.end());
    const std::uint32_t inner = child->offset();
    // The root's first block gives 1020 bytes and it still lacks 696, so it reads on into the
    // child: the 4-byte word and those 696 bytes, 700 shared in all.
    archive.set_next_block(root.blocks, 0, inner);
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    // The empty selection shows that directory nodes are judged even when no file is asked for.
    for (const std::vector<DatFileEntry>& selection :
         {all_of(*opened), std::vector<DatFileEntry>{}}) {
        const VerifyReport report = verify(*opened, selection);
        ASSERT_FALSE(report.findings.empty());
        // Node damage is expected ahead of file findings, so only the front is examined and
        // whatever follows it is left open.
        const Finding& node = report.findings.front();
        EXPECT_EQ(node.kind, FindingKind::DirectoryNode);
        EXPECT_TRUE(node.damage());
        // The finding names the child, whose bytes were run into, although it is the root's chain
        // that was altered.
        EXPECT_EQ(node.node, inner);
        ASSERT_TRUE(node.shared.has_value());
        EXPECT_EQ(node.offset, node.shared->first);
        EXPECT_NE(node.message.find(fmt::format("the directory node at 0x{:08X}", inner)),
                  std::string::npos)
            << node.message;
        EXPECT_TRUE(report.damage_found());
    }
}

}  // namespace
}  // namespace marrowvale_dat::testing
