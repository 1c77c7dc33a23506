// SPDX-License-Identifier: MIT
// The pass over many files: what it gives for each file is what a fetch of that file alone gives,
// on every layout and through windows of every size; files that share bytes are aliases or
// refused, naming what they share; an archive that shrinks or changes under the pass fails it.

#include "archive_fixture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace marrowvale_dat::testing {
namespace {

using namespace marrowvale_test_support;

struct Seen {
    PassOutcome outcome;
    Bytes bytes;
    std::uint32_t alias_of = 0;
    SharedBytes shared{};
    std::string error;
};

struct PassRun {
    std::expected<PassTotals, DatError> totals;
    std::map<std::uint32_t, Seen> seen;  // by id
    std::vector<std::uint32_t> order;    // ids as handed over
};

PassRun run_pass_of(const DatDatabase& database, const std::vector<DatFileEntry>& entries,
                    const PassOptions& options = {}) {
    PassRun run;
    std::mutex mutex;
    run.totals = database.pass(
        entries,
        [&](const PassFile& file) {
            std::lock_guard lock(mutex);
            run.order.push_back(file.entry->id);
            run.seen[file.entry->id] = {file.outcome,
                                        {file.bytes.begin(), file.bytes.end()},
                                        file.alias_of,
                                        file.shared,
                                        file.error ? error::message(*file.error) : ""};
        },
        options);
    return run;
}

PassRun run_pass(const DatDatabase& database, const PassOptions& options = {}) {
    return run_pass_of(database, {database.files().begin(), database.files().end()}, options);
}

std::vector<FileSpec> mixed_files(std::uint32_t count) {
    std::vector<FileSpec> files;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Sizes around block boundaries, empty files, and a few compressed ones.
        const std::size_t size = i % 7 == 0 ? 0 : 500 + 997 * i;
        files.push_back({.id = 0x0A000000 + i,
                         .bytes = patterned(size, i),
                         .compress = i % 5 == 1,
                         .timestamp = i});
    }
    return files;
}

struct Layout {
    const char* label;
    ArchiveOptions options;
    std::size_t window_bytes;
};

TEST(WholePass, GivesWhatEachFetchGivesOnEveryLayoutAndWindow) {
    const Layout layouts[] = {
        {"blocks one after the other, a large window", {}, std::size_t{4} << 20},
        {"blocks one after the other, windows that split blocks", {}, 4096 + 100},
        {"blocks shuffled", {.layout = BlockLayout::Scattered}, std::size_t{4} << 20},
        {"blocks shuffled, small windows", {.layout = BlockLayout::Scattered}, 4096},
        {"small blocks", {.block_size = 64}, 5000},
        {"one block per file, its rest after a next-block word of 0", {.block_size = 4}, 4096},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.label);
        const WrittenArchive archive = write_archive(mixed_files(40), layout.options);
        const auto opened = open_written(archive);
        ASSERT_TRUE(opened.has_value()) << failure_of(opened);
        for (const unsigned jobs : {1u, 3u}) {
            for (const bool raw : {false, true}) {
                const PassRun run = run_pass(
                    *opened, {.raw = raw, .jobs = jobs, .window_bytes = layout.window_bytes});
                ASSERT_TRUE(run.totals.has_value()) << failure_of(run.totals);
                EXPECT_EQ(*run.totals, (PassTotals{.read = 40}));
                for (const WrittenFile& file : archive.files) {
                    const auto alone =
                        raw ? opened->read_file_data(file.entry.offset, file.entry.size)
                            : opened->get_file(file.entry.id);
                    ASSERT_TRUE(alone.has_value());
                    EXPECT_EQ(run.seen.at(file.entry.id).bytes, *alone) << file.entry.id;
                }
                if (jobs == 1) {
                    EXPECT_TRUE(std::ranges::is_sorted(run.order));
                }
            }
        }
        // Files whose bytes are not wanted are read whole all the same, into nothing.
        const PassRun odd_only =
            run_pass(*opened, {.needs_bytes = [](const DatFileEntry& e) { return e.id % 2 == 1; },
                               .window_bytes = layout.window_bytes});
        ASSERT_TRUE(odd_only.totals.has_value()) << failure_of(odd_only.totals);
        EXPECT_EQ(*odd_only.totals, (PassTotals{.read = 40}));
        for (const WrittenFile& file : archive.files) {
            const Bytes wanted =
                file.entry.id % 2 == 1 ? opened->get_file(file.entry.id).value() : Bytes{};
            EXPECT_EQ(odd_only.seen.at(file.entry.id).bytes, wanted) << file.entry.id;
        }
    }
}

// A rest after a next-block word of 0 in the middle of a chain laid block after block.
TEST(WholePass, ReadsARestAfterANextBlockWordOfZero) {
    WrittenArchive archive = write_archive(
        {{.id = 1, .bytes = patterned(5000, 1)}, {.id = 2, .bytes = patterned(3000, 2)}});
    archive.set_next_block(archive.files[0].blocks, 1, 0);
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value());
    const PassRun run = run_pass(*opened, {.window_bytes = 4096});
    ASSERT_TRUE(run.totals.has_value()) << failure_of(run.totals);
    EXPECT_EQ(run.seen.at(1).bytes, opened->get_file(1).value());
    EXPECT_EQ(run.seen.at(2).bytes, opened->get_file(2).value());
}

// Entries written over a first file: `entries` replaces the root's entries after the first.
WrittenArchive with_entries(WrittenArchive archive, const std::vector<DatFileEntry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        archive.set_node_entry(archive.root, static_cast<std::uint32_t>(i + 1), entries[i]);
    }
    return archive;
}

using Outcomes = std::map<std::uint32_t, std::string>;

struct OverlapCase {
    const char* label;
    std::function<WrittenArchive()> make;
    // Per id: "read", "alias of ...", or a refused file's message.
    std::function<Outcomes(const WrittenArchive&)> expected;
};

std::string outcome_text(std::uint32_t id, const Seen& seen) {
    switch (seen.outcome) {
        case PassOutcome::Read:
            return "read";
        case PassOutcome::Alias:
            return fmt::format("alias of 0x{:08X}", seen.alias_of);
        case PassOutcome::Refused:
            return shared_bytes_message(id, seen.shared);
        case PassOutcome::Failed:
            return "failed: " + seen.error;
    }
    return "";
}

// "0x00000002 shares bytes 0x00000800-0x00000BFF with 0x00000001": `length` bytes of the block
// at `block`, a whole one by default.
std::string shares_block(std::uint32_t id, std::uint32_t block, const std::string& holder,
                         std::uint32_t length = 1024) {
    return fmt::format("0x{:08X} shares bytes 0x{:08X}-0x{:08X} with {}", id, block,
                       block + length - 1, holder);
}

// The bytes from a chain's first block that lie in one run, blocks of 1024 back to back, while
// `data` bytes last.
std::uint32_t first_run(const BlockOffsets& blocks, std::uint32_t data) {
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < blocks.size() && data > 0; ++i) {
        if (i > 0 && blocks[i] != blocks[i - 1] + 1024) break;
        const std::uint32_t take = std::min<std::uint32_t>(data, 1020);
        length += 4 + take;
        data -= take;
    }
    return length;
}

TEST(WholePass, FilesSharingBytesAreAliasesOrRefused) {
    // Three files of 3000 bytes in blocks of 1024, each chain laid block after block, or all
    // blocks shuffled.
    BlockLayout layout = BlockLayout::Contiguous;
    const auto three = [&] {
        return write_archive({{.id = 1, .bytes = patterned(3000, 1)},
                              {.id = 2, .bytes = patterned(3000, 2)},
                              {.id = 3, .bytes = patterned(3000, 3)}},
                             {.layout = layout});
    };
    const OverlapCase cases[] = {
        {"an exact alias of a lower id",
         [&] {
             WrittenArchive a = three();
             DatFileEntry entry = a.files[0].entry;
             entry.id = 2;
             return with_entries(a, {entry});
         },
         [](const WrittenArchive&) {
             return Outcomes{{1, "read"}, {2, "alias of 0x00000001"}, {3, "read"}};
         }},
        {"a chain starting in the second block of a lower id's",
         [&] {
             WrittenArchive a = three();
             DatFileEntry entry = a.files[0].entry;
             entry.id = 2;
             entry.offset = a.files[0].blocks[1];
             entry.size = 1500;
             return with_entries(a, {entry});
         },
         // As far as the lower id's chain goes on with it: at least its 1500 bytes after the
         // first block's word, if that word were 0.
         [](const WrittenArchive& a) {
             const BlockOffsets& blocks = a.files[0].blocks;
             const std::uint32_t together =
                 first_run(BlockOffsets(blocks.begin() + 1, blocks.end()), 3000 - 1020);
             return Outcomes{
                 {1, "read"},
                 {2, shares_block(2, blocks[1], "0x00000001", std::min(together, 4u + 1500))},
                 {3, "read"}};
         }},
        {"the same first block with another size: the lower id keeps its bytes",
         [&] {
             WrittenArchive a = three();
             DatFileEntry entry = a.files[2].entry;
             entry.id = 2;
             entry.size = 2000;
             return with_entries(a, {entry});
         },
         // What they share runs on past the first block as far as both chains go together.
         [](const WrittenArchive& a) {
             return Outcomes{{1, "read"},
                             {2, "read"},
                             {3, shares_block(3, a.files[2].blocks[0], "0x00000002",
                                              first_run(a.files[2].blocks, 2000))}};
         }},
        // Its third block gives the last 960 bytes: the word and those bytes are what it shares.
        {"a chain that comes back to its own first block",
         [&] {
             WrittenArchive a = three();
             a.set_next_block(a.files[1].blocks, 1, a.files[1].blocks[0]);
             return a;
         },
         [](const WrittenArchive& a) {
             return Outcomes{{1, "read"},
                             {2, shares_block(2, a.files[1].blocks[0], "itself", 4 + 960)},
                             {3, "read"}};
         }},
        {"a chain leading into the directory's node",
         [&] {
             WrittenArchive a = three();
             a.set_next_block(a.files[2].blocks, 0, a.nodes[a.root].offset());
             return a;
         },
         [](const WrittenArchive& a) {
             const std::uint32_t node = a.nodes[a.root].offset();
             return Outcomes{
                 {1, "read"},
                 {2, "read"},
                 {3, shares_block(3, node, fmt::format("the directory node at 0x{:08X}", node),
                                  first_run(a.nodes[a.root].blocks, format::NODE_SIZE))}};
         }},
    };
    for (const OverlapCase& c : cases) {
        for (const BlockLayout each : {BlockLayout::Contiguous, BlockLayout::Scattered}) {
            layout = each;
            SCOPED_TRACE(::testing::Message()
                         << c.label << (each == BlockLayout::Scattered ? ", shuffled" : ""));
            const WrittenArchive archive = c.make();
            const auto opened = open_written(archive);
            ASSERT_TRUE(opened.has_value()) << failure_of(opened);
            for (const unsigned jobs : {1u, 2u}) {
                const PassRun run = run_pass(*opened, {.jobs = jobs});
                ASSERT_TRUE(run.totals.has_value()) << failure_of(run.totals);
                Outcomes got;
                for (const auto& [id, seen] : run.seen) got[id] = outcome_text(id, seen);
                EXPECT_EQ(got, c.expected(archive));
                for (const auto& [id, seen] : run.seen) {
                    if (seen.outcome == PassOutcome::Read) {
                        EXPECT_EQ(seen.bytes, opened->get_file(id).value()) << id;
                    }
                }
            }
            // Selected alone, each file gets the same outcome, judged against every lower id
            // and node all the same; an alias of a lower id not selected is read as that id.
            for (const auto& [id, outcome] : c.expected(archive)) {
                const PassRun alone = run_pass_of(*opened, {*opened->files().find(id)});
                ASSERT_TRUE(alone.totals.has_value()) << failure_of(alone.totals);
                EXPECT_EQ(alone.order, std::vector<std::uint32_t>{id});
                EXPECT_EQ(outcome_text(id, alone.seen.at(id)),
                          outcome.starts_with("alias of") ? "read" : outcome)
                    << id;
            }
        }
    }
}

// Only bytes inside the archive and actually read are held: a chain that starts past the end, or
// whose first block's word lies past it, holds nothing, so the files after it are judged as if
// it were not there.
TEST(WholePass, BytesPastTheEndOrNeverReadAreHeldByNobody) {
    struct Case {
        const char* label;
        ArchiveOptions options;
        std::vector<FileSpec> files;
        std::map<std::uint32_t, PassOutcome> expected;
    };
    const Case cases[] = {
        {"two entries starting past the end, 0x7FFFFFF0",
         {},
         {{.id = 1, .bytes = patterned(100, 1), .entry_offset = 0x7FFFFFF0, .entry_size = 500},
          {.id = 2, .bytes = patterned(100, 2), .entry_offset = 0x7FFFFFF0, .entry_size = 600},
          {.id = 3, .bytes = patterned(3000, 3)}},
         {{1, PassOutcome::Failed}, {2, PassOutcome::Failed}, {3, PassOutcome::Read}}},
        {"two entries at 0xFFFFFFFC, whose data would wrap to the start",
         {},
         {{.id = 1, .bytes = patterned(100, 1), .entry_offset = 0xFFFFFFFC, .entry_size = 900},
          {.id = 2, .bytes = patterned(100, 2), .entry_offset = 0xFFFFFFFC, .entry_size = 800},
          {.id = 3, .bytes = patterned(3000, 3)}},
         {{1, PassOutcome::Failed}, {2, PassOutcome::Failed}, {3, PassOutcome::Read}}},
        // A block's data of almost 4 GiB: the wrapped data would cover the directory and every
        // file after it.
        {"a chain at 0xFFFFFFFC with blocks of 0 bytes",
         {.block_size = 0},
         {{.id = 1, .bytes = patterned(100, 1), .entry_offset = 0xFFFFFFFC, .entry_size = 5000},
          {.id = 2, .bytes = patterned(3000, 2)}},
         {{1, PassOutcome::Failed}, {2, PassOutcome::Read}}},
        // Aliases, not read again: the second fails as the first does.
        {"two entries alike, longer than the archive",
         {},
         {{.id = 1,
           .bytes = patterned(100, 1),
           .entry_offset = 0x7FFFFF00,
           .entry_size = 0x7FFFFFFF},
          {.id = 2,
           .bytes = patterned(100, 2),
           .entry_offset = 0x7FFFFF00,
           .entry_size = 0x7FFFFFFF},
          {.id = 3, .bytes = patterned(3000, 3)}},
         {{1, PassOutcome::Failed}, {2, PassOutcome::Failed}, {3, PassOutcome::Read}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const WrittenArchive archive = write_archive(c.files, c.options);
        const auto opened = open_written(archive);
        ASSERT_TRUE(opened.has_value()) << failure_of(opened);
        const PassRun run = run_pass(*opened);
        ASSERT_TRUE(run.totals.has_value()) << failure_of(run.totals);
        std::map<std::uint32_t, PassOutcome> got;
        for (const auto& [id, seen] : run.seen) {
            got[id] = seen.outcome;
            if (seen.outcome == PassOutcome::Failed) {
                EXPECT_NE(seen.error.find("runs past the end of the archive"), std::string::npos)
                    << seen.error;
            }
            if (seen.outcome == PassOutcome::Refused) {
                ADD_FAILURE() << shared_bytes_message(id, seen.shared);
            }
        }
        EXPECT_EQ(got, c.expected);
        for (const auto& [id, outcome] : c.expected) {
            const PassRun alone = run_pass_of(*opened, {*opened->files().find(id)});
            ASSERT_TRUE(alone.totals.has_value()) << failure_of(alone.totals);
            EXPECT_EQ(alone.seen.at(id).outcome, outcome) << id;
        }
    }
}

// A node whose chain runs into another node's bytes: the later node of the walk is named as
// sharing them, and still holds the rest of what it reads, so a file there is refused.
TEST(WholePass, OverlappingDirectoryNodesAreNamedAndHoldAllTheyRead) {
    std::vector<FileSpec> specs;
    for (std::uint32_t id = 1; id <= 6; ++id)
        specs.push_back({.id = id, .bytes = patterned(900, id)});
    for (const BlockLayout layout : {BlockLayout::Contiguous, BlockLayout::Scattered}) {
        SCOPED_TRACE(layout == BlockLayout::Scattered ? "shuffled" : "block after block");
        WrittenArchive archive = write_archive(specs, {.layout = layout, .tree = {2, 2}});
        const WrittenNode& root = archive.nodes[archive.root];
        const auto child = std::ranges::find(archive.nodes, root.branches[0], &WrittenNode::offset);
        ASSERT_NE(child, archive.nodes.end());
        const std::uint32_t inner = child->offset();
        const std::uint32_t tail = child->blocks[1];
        // The root's chain goes on into its first child's first block, which it reads 700
        // bytes of (its word and the 696 bytes it lacks); the last file lies in the child's
        // second block, which only the child reads.
        archive.set_next_block(root.blocks, 0, inner);
        DatFileEntry moved = archive.files.back().entry;
        moved.offset = tail;
        moved.size = 100;
        for (std::size_t node = 0; node < archive.nodes.size(); ++node) {
            const std::vector<DatFileEntry>& entries = archive.nodes[node].entries;
            for (std::uint32_t at = 0; at < entries.size(); ++at) {
                if (entries[at].id == moved.id) archive.set_node_entry(node, at, moved);
            }
        }
        const auto opened = open_written(archive);
        ASSERT_TRUE(opened.has_value()) << failure_of(opened);
        for (const std::vector<DatFileEntry>& selection :
             {std::vector<DatFileEntry>(opened->files().begin(), opened->files().end()),
              std::vector<DatFileEntry>{}}) {
            const PassRun run = run_pass_of(*opened, selection);
            ASSERT_TRUE(run.totals.has_value()) << failure_of(run.totals);
            ASSERT_EQ(run.totals->shared_nodes.size(), 1u);
            EXPECT_EQ(shared_node_bytes_message(run.totals->shared_nodes.front()),
                      fmt::format("the directory node at 0x{:08X} shares bytes 0x{:08X}-0x{:08X} "
                                  "with the directory node at 0x{:08X}",
                                  inner, inner, inner + 699, root.offset()));
            if (selection.empty()) continue;
            EXPECT_EQ(outcome_text(moved.id, run.seen.at(moved.id)),
                      fmt::format("0x{:08X} shares bytes 0x{:08X}-0x{:08X} with the directory "
                                  "node at 0x{:08X}",
                                  moved.id, tail, tail + 103, inner));
        }
    }
}

// Chains of 8-byte blocks interleaved block by block across the archive: more holders' spans
// than the claims keep, so a refusal names no holder, but still the bytes shared.
TEST(WholePass, ClaimsTooFinelyInterleavedToNameStillRefuse) {
    const WrittenArchive archive =
        write_archive({{.id = 1, .bytes = patterned(40000, 1)},
                       {.id = 2, .bytes = patterned(40000, 2)},
                       {.id = 3, .bytes = patterned(100, 3)}},
                      {.block_size = 8, .layout = BlockLayout::Scattered});
    DatFileEntry into_first = archive.files[0].entry;
    into_first.id = 3;
    into_first.size = 100;
    const auto opened = open_written(with_entries(archive, {archive.files[1].entry, into_first}));
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    const PassRun run = run_pass(*opened);
    ASSERT_TRUE(run.totals.has_value()) << failure_of(run.totals);
    EXPECT_EQ(*run.totals, (PassTotals{.read = 2, .refused = 1}));
    const Seen& refused = run.seen.at(3);
    ASSERT_EQ(refused.outcome, PassOutcome::Refused);
    EXPECT_TRUE(refused.shared.unnamed);
    EXPECT_EQ(refused.shared.first, into_first.offset);
    EXPECT_EQ(outcome_text(3, refused),
              fmt::format("0x00000003 shares bytes 0x{:08X}-0x{:08X} with a lower id or a "
                          "directory node",
                          into_first.offset, refused.shared.last));
}

// Stored files laid one after the other; the archive is kept at a path the test can change.
// Each file comes with its entry's position in the selection as it was given, in any order and
// whatever became of the file, so that a visitor keeps its results by position.
TEST(WholePass, HandsEachFileItsPositionInTheSelection) {
    constexpr std::uint32_t CUT = 0x0A000100;  // its entry claims more than the archive holds
    std::vector<FileSpec> files = mixed_files(12);
    files.push_back({.id = CUT, .bytes = patterned(100, 7), .entry_size = 50'000'000});
    WrittenArchive archive = write_archive(files);
    DatFileEntry alias = archive.files[2].entry;
    alias.id = archive.files[3].entry.id;
    archive.set_node_entry(archive.root, 3, alias);
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);

    // Highest id first, every other file (the rest walked for their claims alone), the alias and
    // the file that cannot be read among them.
    const std::vector<DatFileEntry> all(opened->files().begin(), opened->files().end());
    std::vector<DatFileEntry> selection;
    for (std::size_t at = all.size(); at-- > 0;) {
        if (at % 2 == 0 || at == 3 || all[at].id == CUT) selection.push_back(all[at]);
    }
    for (const unsigned jobs : {1u, 3u}) {
        std::mutex mutex;
        std::vector<int> handed(selection.size());
        std::set<PassOutcome> outcomes;
        const auto totals = opened->pass(
            selection,
            [&](const PassFile& file) {
                std::lock_guard lock(mutex);
                ASSERT_LT(file.position, selection.size());
                EXPECT_EQ(file.entry, &selection[file.position]) << file.entry->id;
                ++handed[file.position];
                outcomes.insert(file.outcome);
            },
            {.jobs = jobs});
        ASSERT_TRUE(totals.has_value()) << failure_of(totals);
        EXPECT_EQ(handed, std::vector<int>(selection.size(), 1)) << jobs << " jobs";
        EXPECT_EQ(outcomes,
                  (std::set<PassOutcome>{PassOutcome::Read, PassOutcome::Alias, PassOutcome::Failed}));
    }
}

struct KeptArchive {
    TempFile file;
    WrittenArchive archive;

    explicit KeptArchive(std::uint32_t files) {
        std::vector<FileSpec> specs;
        for (std::uint32_t i = 1; i <= files; ++i) {
            specs.push_back({.id = i, .bytes = patterned(8000, i)});
        }
        archive = write_archive(specs);
        archive.write_to(file.path());
    }
};

TEST(WholePass, AnArchiveThatShrinksBetweenTwoWindowsFailsThePass) {
    const KeptArchive kept(20);
    const std::uint64_t cut = kept.archive.files[10].blocks[0];
    const auto opened = DatDatabase::open(kept.file.path(), {.read_path = ReadPath::Positional});
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    std::vector<DatFileEntry> entries(opened->files().begin(), opened->files().end());
    std::vector<std::uint32_t> delivered;
    const auto passed = opened->pass(
        entries,
        [&](const PassFile& file) {
            delivered.push_back(file.entry->id);
            EXPECT_EQ(file.outcome, PassOutcome::Read);
            if (file.entry->id == 3) {
                ASSERT_EQ(::truncate(kept.file.path().c_str(), static_cast<off_t>(cut)), 0);
            }
        },
        {.window_bytes = std::size_t{16} * 1024});
    ASSERT_FALSE(passed.has_value());
    EXPECT_TRUE(passed.error().site().shrank);
    const std::uint32_t failed_id = passed.error().site().id;
    EXPECT_GE(failed_id, 4u);
    EXPECT_LE(failed_id, 11u);
    EXPECT_EQ(delivered.size(), failed_id - 1);
    EXPECT_EQ(error::message(passed.error()),
              fmt::format("the archive shrank while it was read: file 0x{:08X}, offset 0x{:08X}",
                          failed_id, passed.error().site().offset.value_or(0)));
    EXPECT_EQ(error::debug_string(passed.error()),
              R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))");
}

TEST(WholePass, AnArchiveChangedDuringThePassFailsItAtItsEnd) {
    const KeptArchive kept(3);
    const auto opened = DatDatabase::open(kept.file.path(), {.read_path = fixture_read_path()});
    ASSERT_TRUE(opened.has_value());
    std::vector<DatFileEntry> entries(opened->files().begin(), opened->files().end());
    std::size_t delivered = 0;
    const auto passed = opened->pass(entries, [&](const PassFile&) {
        if (++delivered == 1) {
            const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, kept.file.path().c_str(), times, 0), 0);
        }
    });
    EXPECT_EQ(delivered, 3u);
    ASSERT_FALSE(passed.has_value());
    EXPECT_EQ(error::message(passed.error()),
              "the archive changed while it was read: its size or modification time is not what "
              "it was when it was opened");
}

TEST(WholePass, StopsWhenAsked) {
    const KeptArchive kept(5);
    const auto opened = open_written(kept.archive);
    ASSERT_TRUE(opened.has_value());
    std::atomic<bool> stop{false};
    std::vector<DatFileEntry> entries(opened->files().begin(), opened->files().end());
    std::size_t delivered = 0;
    const auto passed = opened->pass(entries,
                                     [&](const PassFile&) {
                                         if (++delivered == 2) stop = true;
                                     },
                                     {.stop = &stop});
    ASSERT_TRUE(passed.has_value());
    EXPECT_EQ(*passed, (PassTotals{.read = 2, .stopped = true}));
}

}  // namespace
}  // namespace marrowvale_dat::testing
