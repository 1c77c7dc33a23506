// SPDX-License-Identifier: MIT
// A catalogue of damaged inputs: each made by our writer, each with the error it must give (or
// the output it must still give), and for each the proof that the work stayed in proportion: no
// allocation far beyond what the input can back, and no more blocks read than the archive holds.

#include "allocation_probe.hpp"
#include "archive_fixture.hpp"
#include "detail/blocks_read.hpp"

#include <marrowvale_dat/file_type/motion_table.hpp>
#include <marrowvale_dat/format.hpp>
#include <marrowvale_dat/utils.hpp>
#include <marrowvale_test_support/hostile_archives.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <unordered_map>

namespace marrowvale_dat::testing {
namespace {

using namespace marrowvale_test_support;
using detail::blocks_read_on_this_thread;
using marrowvale_dat::format::NODE_SIZE;

constexpr std::uint32_t FILE_ID = 0x0A000001;
// Far more than any small input below could back, far less than what a trusting reader would
// reserve; an archive past 4 GiB may make opening reserve room for its entries in proportion.
std::size_t allocation_ceiling(std::uint64_t archive_length) {
    return (std::size_t{1} << 20) + archive_length / 256;
}

// An archive file: pieces at their offsets, holes (zeros) between them, so that a file past
// 4 GiB costs only its pieces on disk.
struct SparseArchive {
    std::uint64_t length = 0;
    std::uint32_t block_size = 0;
    std::vector<std::pair<std::uint64_t, Bytes>> pieces;

    // A whole image made by the writer, with more pieces to come.
    static SparseArchive from(const WrittenArchive& archive) {
        return {archive.bytes.size(), archive.header.block_size, {{0, archive.bytes}}};
    }
    void add(std::uint64_t offset, Bytes bytes) {
        length = std::max<std::uint64_t>(length, offset + bytes.size());
        pieces.emplace_back(offset, std::move(bytes));
    }
    // `size` bytes of the file from `offset`, holes read as zeros.
    Bytes slice(std::uint64_t offset, std::size_t size) const {
        Bytes out(size, 0);
        for (const auto& [at, bytes] : pieces) {
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (at + i >= offset && at + i < offset + size) out[at + i - offset] = bytes[i];
            }
        }
        return out;
    }

    // False when the file cannot be written.
    bool write_to(const std::filesystem::path& path) const {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        bool ok = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(length)) == 0;
        for (const auto& [at, bytes] : pieces) {
            ok = ok && ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) ==
                           static_cast<ssize_t>(bytes.size());
        }
        if (fd >= 0) ::close(fd);
        return ok;
    }
};

// A block: its next-block word, then its data.
Bytes word_then(std::uint32_t next_block, const Bytes& data) {
    Bytes out(4 + data.size());
    for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(next_block >> (8 * i));
    std::copy(data.begin(), data.end(), out.begin() + 4);
    return out;
}

struct Outcome {
    std::string variant_and_text;  // the debug form of the error, or "ok"
    Bytes output;
    std::uint64_t blocks_read = 0;  // by the open and the fetch together
};

// Opens the archive and fetches FILE_ID (when opening succeeds).
Outcome open_and_fetch(const std::filesystem::path& path) {
    const std::uint64_t blocks_before = blocks_read_on_this_thread();
    Outcome outcome;
    const auto opened = DatDatabase::open(path, {.read_path = fixture_read_path()});
    if (!opened) {
        outcome.variant_and_text = error::debug_string(opened.error());
    } else if (auto fetched = opened->get_file(FILE_ID); !fetched) {
        outcome.variant_and_text = error::debug_string(fetched.error());
    } else {
        outcome = {"ok", std::move(*fetched)};
    }
    outcome.blocks_read = blocks_read_on_this_thread() - blocks_before;
    return outcome;
}

// The most an open and one fetch may read: the walk's one budget (the blocks the archive holds
// and one per node it can hold) and the fetch's chain (the blocks the archive holds).
std::uint64_t most_blocks_read(const SparseArchive& archive) {
    const std::uint64_t blocks =
        archive.length / std::max<std::uint32_t>(archive.block_size, 1) + 1;
    return 2 * blocks + archive.length / NODE_SIZE + 1;
}

// The walk's budget alone.
std::uint64_t most_walk_blocks(const SparseArchive& archive) {
    return archive.length / std::max<std::uint32_t>(archive.block_size, 1) + 1 +
           archive.length / NODE_SIZE + 1;
}

WrittenArchive one_file(Bytes content, ArchiveOptions options = {}, FileSpec spec = {}) {
    spec.id = FILE_ID;
    spec.bytes = std::move(content);
    return write_archive({spec}, options);
}

void set_entry_size(WrittenArchive& archive, std::uint32_t size) {
    DatFileEntry entry = archive.files.front().entry;
    entry.size = size;
    archive.set_node_entry(archive.root, 0, entry);
}

// FILE_ID's chain starts at `offset` (far past the image, in a sparse file) and holds `size` bytes.
SparseArchive file_at(std::uint32_t offset, std::uint32_t size) {
    return SparseArchive::from(
        one_file(patterned(3000, 8), {}, {.entry_offset = offset, .entry_size = size}));
}

// A root, its child and its grandchild, one entry each, with `damage` done to the tree.
SparseArchive three_levels(void (*damage)(ArchiveWriter&, NodeRef root, NodeRef child,
                                          NodeRef grandchild)) {
    ArchiveWriter writer;
    const NodeRef root = writer.add_node({.entries = {DatFileEntry{.id = 1}}});
    const NodeRef child = writer.add_node({.entries = {DatFileEntry{.id = 2}}});
    const NodeRef grandchild = writer.add_node({.entries = {DatFileEntry{.id = 3}}});
    writer.node(root).branches[0] = child;
    writer.node(child).branches[0] = grandchild;
    damage(writer, root, child, grandchild);
    return SparseArchive::from(writer.write());
}

struct ArchiveCase {
    const char* label;
    std::function<SparseArchive()> make;
    const char* expected;       // the outcome's whole text
    std::size_t output_size;    // of a fetch that succeeds
    // What the fetch must give, from the archive's bytes, when the bytes matter.
    std::function<Bytes(const SparseArchive&)> output{};
};

TEST(DamagedArchives, FailClearlyWithoutOutsizedWork) {
    constexpr std::uint32_t HOSTILE_LENGTH = 64 * 1024;
    const std::string overfull = fmt::format(
        "BinRead(ReadError {{ cause: Error {{ kind: UnexpectedEof, message: \"failed to fill whole "
        "buffer\" }}, context: [\"While parsing field 'bit_flags' in DatFileEntry (at "
        "libs/archive/include/marrowvale_dat/file_index.hpp:{})\"] }})",
        DatFileEntry::bit_flags_site.location.line);
    const ArchiveCase cases[] = {
        {"an entry size far beyond the file",
         [] {
             WrittenArchive a = one_file(patterned(3000, 1));
             set_entry_size(a, 0xFFFFFFF0);
             return SparseArchive::from(a);
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
        {"an entry size beyond the file where blocks below 4 bytes wrap their data length",
         [] {
             WrittenArchive a = one_file(patterned(3000, 7), {.block_size = 2});
             set_entry_size(a, 0xF0000000);
             return SparseArchive::from(a);
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
        {"a compressed file declaring 4294967295 bytes in eight",
         [] {
             return SparseArchive::from(
                 one_file(LrsStreamBuilder().literal('z').backref(1, 17).bytes(0xFFFFFFFF), {},
                          {.bit_flags = DatFileEntry::COMPRESSED}));
         },
         "ok", 18},
        {"a chain looping through blocks of 4 bytes",
         [] {
             WrittenArchive a = one_file(patterned(700, 2), {.block_size = 4});
             a.patch_u32(a.files.front().blocks[0], a.files.front().blocks[0]);
             return SparseArchive::from(a);
         },
         "Corruption(\"block chain from offset 2120 reaches the block at offset 2120 a second "
         "time, and its blocks supply no data\")",
         0},
        {"a chain looping with a size it cannot complete",
         [] {
             WrittenArchive a = one_file(patterned(4000, 3), {.block_size = 64});
             a.set_next_block(a.files.front().blocks, 0, a.files.front().blocks[0]);
             set_entry_size(a, static_cast<std::uint32_t>(a.bytes.size() * 3 / 2));
             return SparseArchive::from(a);
         },
         "Corruption(\"block chain from offset 2304 visits more than the 104 blocks the archive "
         "holds\")",
         0},
        {"a next-block word past the end",
         [] {
             WrittenArchive a = one_file(patterned(3000, 4));
             a.set_next_block(a.files.front().blocks, 0, 0x7FFFFFF0);
             return SparseArchive::from(a);
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
        {"a next-block word just past the end",
         [] {
             WrittenArchive a = one_file(patterned(3000, 3));
             a.set_next_block(a.files.front().blocks, 0,
                              static_cast<std::uint32_t>(a.bytes.size()) + 100);
             return SparseArchive::from(a);
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
        {"a next-block word in the last four bytes",
         [] {
             WrittenArchive a = one_file(patterned(3000, 3));
             a.set_next_block(a.files.front().blocks, 1,
                              static_cast<std::uint32_t>(a.bytes.size()) - 2);
             return SparseArchive::from(a);
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
        {"a file cut inside its last block",
         [] {
             WrittenArchive a = one_file(patterned(3000, 3));
             a.truncate(a.files.front().blocks.back() + 10);
             return SparseArchive::from(a);
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
        {"a node announcing 62 entries",
         [] {
             WrittenArchive a = one_file(patterned(10, 5));
             a.set_node_count(a.root, 62);
             return SparseArchive::from(a);
         },
         overfull.c_str(), 0},
        {"a full node announcing 62 entries",
         [] {
             ArchiveWriter w;
             NodeSpec full;
             for (std::uint32_t id = 1; id <= MAX_NODE_ENTRIES; ++id) {
                 full.entries.emplace_back(w.add_file({.id = id, .bytes = text_bytes("e")}));
             }
             w.add_node(full);
             WrittenArchive a = w.write();
             a.set_node_count(a.root, 62);
             return SparseArchive::from(a);
         },
         overfull.c_str(), 0},
        {"a root branch that leads back to the root",
         [] {
             ArchiveWriter w;
             const NodeRef root = w.add_node({.entries = {w.add_file({.id = FILE_ID})}});
             w.node(root).branches[0] = root;
             return SparseArchive::from(w.write());
         },
         "Corruption(\"directory node at offset 1024 is reached a second time\")", 0},
        {"a branch from the child back to the root",
         [] {
             return three_levels([](ArchiveWriter& w, NodeRef root, NodeRef child, NodeRef) {
                 w.node(child).branches[0] = root;
             });
         },
         "Corruption(\"directory node at offset 1024 is reached a second time\")", 0},
        {"a branch from a node to itself",
         [] {
             return three_levels([](ArchiveWriter& w, NodeRef, NodeRef child, NodeRef) {
                 w.node(child).branches[0] = child;
             });
         },
         "Corruption(\"directory node at offset 3072 is reached a second time\")", 0},
        {"two branches sharing a child",
         [] {
             return three_levels([](ArchiveWriter& w, NodeRef root, NodeRef, NodeRef grandchild) {
                 // NOLINTNEXTLINE(modernize-use-emplace): a designated field needs its type named
                 w.node(root).entries.push_back(DatFileEntry{.id = 99});
                 w.node(root).branches[1] = grandchild;
             });
         },
         "Corruption(\"directory node at offset 5120 is reached a second time\")", 0},
        {"a child past the end of the file",
         [] {
             ArchiveWriter w;
             const NodeRef root = w.add_node({.entries = {DatFileEntry{.id = 1}}});
             w.node(root).branches[0] = RawWord{0xFFFFFF00};
             return SparseArchive::from(w.write());
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
        // A node's blocks past its last entry are checked to lie inside the file, not read: they
        // fail as they would if read.
        {"a node of one entry whose last block lies partly past the end",
         [] {
             WrittenArchive a = one_file(patterned(10, 11));
             a.set_next_block(a.nodes[a.root].blocks, 0,
                              static_cast<std::uint32_t>(a.bytes.size()) - 100);
             return SparseArchive::from(a);
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
        {"a node of one entry whose next-block word of 0 leaves its rest past the end",
         [] {
             WrittenArchive a = one_file(patterned(10, 12));
             const std::uint32_t node = a.nodes[a.root].offset();
             const Bytes first_data(a.bytes.begin() + node + 4, a.bytes.begin() + node + 1024);
             DatHeader header = a.header;
             header.root_offset = static_cast<std::uint32_t>(a.bytes.size());
             a.set_header(header);
             SparseArchive sparse = SparseArchive::from(a);
             sparse.add(sparse.length, word_then(0, first_data));
             return sparse;
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
        {"a node of one entry in blocks of 64 bytes, a block past its entry leading off the end",
         [] {
             WrittenArchive a = one_file(patterned(10, 13), {.block_size = 64});
             a.set_next_block(a.nodes[a.root].blocks, 10, 0x7FFFFFF0);
             return SparseArchive::from(a);
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
        {"a node of one entry whose last block holds anything, inside the file",
         [] {
             WrittenArchive a = one_file(patterned(10, 14));
             a.set_next_block(a.nodes[a.root].blocks, 0, 320);
             return SparseArchive::from(a);
         },
         "ok", 10, [](const SparseArchive&) { return patterned(10, 14); }},
        {"a root offset past the end of the file",
         [] {
             WrittenArchive a = one_file(patterned(10, 6));
             DatHeader header = a.header;
             header.root_offset = 0xFFFFFF00;
             a.set_header(header);
             return SparseArchive::from(a);
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
        // Blocks of 4 bytes supply no data: only the block whose next-block word is 0 does.
        {"a root whose block of 4 bytes points at itself",
         [] { return SparseArchive::from(self_looping_root(HOSTILE_LENGTH)); },
         "Corruption(\"block chain from offset 400 reaches the block at offset 400 a second time, "
         "and its blocks supply no data\")",
         0},
        {"many nodes starting into one long chain of blocks of 4 bytes",
         [] { return SparseArchive::from(nodes_sharing_one_chain(HOSTILE_LENGTH)); },
         "Corruption(\"directory walk reads more than the 16424 blocks an archive of 65536 bytes "
         "can hold, at the node at offset 17604\")",
         0},
        // Past 4 GiB: the block's data starts at block + 4 in 32-bit arithmetic, and everything
        // after that position is 64-bit.
        {"a last block whose rest runs on past 4 GiB",
         [] {
             constexpr std::uint32_t block = 0xFFFFFF00;
             SparseArchive a = file_at(block, 3000);
             a.add(block, word_then(0, patterned(3000, 9)));
             return a;
         },
         "ok", 3000, [](const SparseArchive&) { return patterned(3000, 9); }},
        {"a block whose data runs across 4 GiB to a next block below it",
         [] {
             constexpr std::uint32_t first = 0xFFFFFE00;
             constexpr std::uint32_t second = 0xFFFFF000;
             const Bytes content = patterned(2000, 10);
             SparseArchive a = file_at(first, 2000);
             a.add(first, word_then(second, {content.begin(), content.begin() + 1020}));
             a.add(second, word_then(0, {content.begin() + 1020, content.end()}));
             return a;
         },
         "ok", 2000, [](const SparseArchive&) { return patterned(2000, 10); }},
        {"a block whose data position wraps past 4 GiB to the start of the file",
         [] {
             SparseArchive a = file_at(0xFFFFFFFE, 3000);
             a.add(0xFFFFFFFE, word_then(0, {}));
             return a;
         },
         "ok", 3000, [](const SparseArchive& a) { return a.slice(2, 3000); }},
    };
    for (const ArchiveCase& c : cases) {
        SCOPED_TRACE(c.label);
        const SparseArchive archive = c.make();
        TempFile file;
        ASSERT_TRUE(archive.write_to(file.path())) << file.path();
        const AllocationProbe probe;
        const Outcome outcome = open_and_fetch(file.path());
        EXPECT_EQ(outcome.variant_and_text, c.expected);
        EXPECT_EQ(outcome.output.size(), c.output_size);
        if (c.output) {
            EXPECT_EQ(outcome.output, c.output(archive));
        }
        // Salvaging goes on past the damage, within the walk's one budget all the same.
        const std::uint64_t blocks_before = blocks_read_on_this_thread();
        const auto salvaged =
            DatDatabase::open(file.path(), {.read_path = fixture_read_path(), .salvage = true});
        EXPECT_TRUE(salvaged.has_value()) << failure_of(salvaged);
        EXPECT_LE(blocks_read_on_this_thread() - blocks_before, most_walk_blocks(archive));
        EXPECT_LT(probe.largest_request(), allocation_ceiling(archive.length));
        EXPECT_LE(outcome.blocks_read, most_blocks_read(archive));
    }
}

// Entries that all start into one long chain: a pass over every file with one budget reads the
// chain about once, where fetching each on its own would read it again for every entry.
TEST(DamagedArchives, APassOverEveryFileKeepsToOneBudget) {
    const WrittenArchive archive = files_sharing_one_chain(64 * 1024);
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    const auto files = static_cast<std::uint32_t>(opened->files().size());
    ASSERT_EQ(files, 549u);

    BlockBudget budget = opened->whole_pass_budget();
    EXPECT_EQ(budget.total(), 65536 / 4 + 1 + files);
    std::uint64_t blocks_read = 0;
    std::vector<std::string> outcomes;
    for (std::uint32_t id = 1; id <= files; ++id) {
        const std::uint64_t blocks_before = blocks_read_on_this_thread();
        const auto fetched = opened->get_file(id, budget);
        blocks_read += blocks_read_on_this_thread() - blocks_before;
        outcomes.push_back(fetched ? "ok" : error::debug_string(fetched.error()));
        if (fetched) {
            EXPECT_EQ(*fetched, opened->get_file(id));
        }
    }
    EXPECT_LE(blocks_read, budget.total());
    // The first file reads the whole chain; the second runs out of blocks half way through it,
    // and the rest fail at once.
    EXPECT_EQ(outcomes[0], "ok");
    EXPECT_EQ(outcomes[1], "Corruption(\"block chain from offset 15884 runs past the 16934 blocks "
                           "this pass may read\")");
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "ok"), 1);
    EXPECT_EQ(budget.remaining(), 0u);
}

// Bytes this process has had from read system calls so far.
std::uint64_t bytes_read_by_process() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

// Entries `first_id`.. with the offset of file 1's chain and sizes that differ from its own and
// from each other, so that none is an exact alias: each reaches file 1's first block.
WrittenArchive entries_into_first_file(std::uint32_t entries, Bytes content,
                                       ArchiveOptions options = {}) {
    const auto write = [&](std::uint32_t offset) {
        std::vector<FileSpec> files{{.id = 1, .bytes = content}};
        for (std::uint32_t i = 0; i < entries; ++i) {
            files.push_back({.id = 2 + i,
                             .bytes = text_bytes("x"),
                             .entry_offset = offset,
                             .entry_size = static_cast<std::uint32_t>(content.size()) - 1 - i});
        }
        return write_archive(files, options);
    };
    return write(write(0).files.front().blocks.front());
}

struct PassCase {
    const char* label;
    std::function<WrittenArchive()> make;
    PassTotals totals;
    std::uint32_t first_refused;  // 0 for none
    std::string first_refused_message;
    // The bytes it shares: a block when 0.
    std::uint64_t shared_length = 0;
};

// Entries that all reach the same bytes: a pass reads them once, and refuses or aliases the
// entries that come back to them, where reading each entry alone would read them again for each.
TEST(DamagedArchives, APassReadsEachByteAFewTimesAtMost) {
    const PassCase cases[] = {
        {"200 entries leading through a next-block word of 0 to one rest of 1 MiB",
         [] {
             WrittenArchive a = entries_into_first_file(200, patterned(1 << 20, 21));
             a.set_next_block(a.files.front().blocks, 0, 0);
             return a;
         },
         {.read = 1, .refused = 200},
         2,
         "0x00000002 shares bytes 0x{0:08X}-0x{1:08X} with 0x00000001",
         // All it would read: the first block's word and its whole rest.
         4 + (1 << 20) - 1},
        {"100 ids on one sound chain of 100 blocks",
         [] {
             const auto write = [](std::optional<DatFileEntry> first) {
                 std::vector<FileSpec> files{{.id = 1, .bytes = patterned(std::size_t{100} * 1020, 22)}};
                 for (std::uint32_t id = 2; id <= 100; ++id) {
                     files.push_back({.id = id,
                                      .bytes = text_bytes("x"),
                                      .entry_offset = first ? first->offset : 0,
                                      .entry_size = first ? first->size : 0});
                 }
                 return write_archive(files);
             };
             return write(write(std::nullopt).files.front().entry);
         },
         {.read = 1, .aliases = 99}, 0, ""},
        {"entries starting at successive blocks of one long chain of blocks of 4 bytes",
         [] { return files_sharing_one_chain(64 * 1024); },
         {.read = 1, .refused = 548},
         2,
         "0x00000002 shares bytes 0x{0:08X}-0x{1:08X} with 0x00000001"},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.label);
        const WrittenArchive archive = c.make();
        TempFile file;
        archive.write_to(file.path());
        const auto opened = DatDatabase::open(file.path(), {.read_path = fixture_read_path()});
        ASSERT_TRUE(opened.has_value()) << failure_of(opened);
        std::vector<DatFileEntry> entries(opened->files().begin(), opened->files().end());
        std::string first_refused;
        // Gathering the files' bytes or not, the pass reads the same.
        for (const bool gathers : {true, false}) {
            const std::uint64_t before = bytes_read_by_process();
            const auto passed = opened->pass(
                entries,
                [&](const PassFile& seen) {
                    if (seen.entry->id == c.first_refused) {
                        first_refused = shared_bytes_message(seen.entry->id, seen.shared);
                        EXPECT_EQ(seen.outcome, PassOutcome::Refused);
                    }
                },
                {.needs_bytes = [&](const DatFileEntry&) { return gathers; }});
            const std::uint64_t read = bytes_read_by_process() - before;
            ASSERT_TRUE(passed.has_value()) << failure_of(passed);
            EXPECT_EQ(*passed, c.totals);
            EXPECT_LE(read, 3 * archive.bytes.size());
        }
        if (c.first_refused != 0) {
            const DatFileEntry& refused = *opened->files().find(c.first_refused);
            const std::uint64_t shared = c.shared_length != 0
                                             ? c.shared_length
                                             : std::max<std::uint32_t>(archive.block_size, 4);
            EXPECT_EQ(first_refused, fmt::format(fmt::runtime(c.first_refused_message),
                                                 refused.offset, refused.offset + shared - 1));
        }
    }
}

// Counts of 4294967295 over a handful of bytes, with the data ending right after the count or
// after an item or two: the reader stops at the end of the data, and no map reserves room for
// entries the bytes cannot hold.
TEST(DamagedMotionTables, HugeCountsReserveNothingOutsized) {
    using file_type::motion_table::MotionTable;
    using file_type::motion_table::parse_motion_data_map;
    const Bytes tables[] = {
        MotionTableBytes().u32(1).u32(2).count(0xFFFFFFFF).style_default(1, 2).bytes(),
        MotionTableBytes().u32(1).u32(2).count(0).map_count(0xFFFFFFFF).bytes(),
        MotionTableBytes()
            .u32(1)
            .u32(2)
            .count(0)
            .map_count(0xFFFFFFFF)
            .u32(5)
            .record_header(0, 0, 0)
            .bytes(),
        MotionTableBytes().u32(1).u32(2).count(0).map_count(0).map_count(0xFFFFFFFF).bytes(),
        MotionTableBytes().u32(1).u32(2).count(0).map_count(0).map_count(0).count(0xFFFFFFFF)
            .bytes(),
        MotionTableBytes().u32(1).u32(2).count(0).map_count(0).map_count(0).count(0xFFFFFFFF)
            .u32(7).map_count(0xFFFFFFFF).bytes(),
    };
    for (std::size_t row = 0; row < std::size(tables); ++row) {
        SCOPED_TRACE(::testing::Message() << "row " << row);
        ByteCursor cursor(tables[row]);
        const AllocationProbe probe;
        const auto table = MotionTable::read(cursor);
        ASSERT_FALSE(table.has_value());
        // At the read that ran out, which leaves the cursor there.
        EXPECT_EQ(table.error(), ReadError::end_of_data(cursor.position()));
        EXPECT_LT(probe.largest_request(), 4096u);
    }
    // A map read on its own stops the same way.
    ByteCursor cursor(MotionTableBytes().map_count(0xFFFFFFFF).entry(1, {}).entry(2, {}).bytes());
    const AllocationProbe probe;
    const auto map = parse_motion_data_map(cursor);
    ASSERT_FALSE(map.has_value());
    EXPECT_EQ(map.error(), ReadError::end_of_data(cursor.position()));
    EXPECT_LT(probe.largest_request(), 4096u);
}

// Keys that all fall into one bucket or run of slots of a map whose hash is weak or unseeded, in
// every map of a table. Each map still reads whole, a repeated key still replaces the earlier
// value (a repeated outer key the earlier group, whole), and no map allocates beyond what its
// entries need, however its keys collide.
TEST(DamagedMotionTables, FloodingKeysReadWholeWithoutOutsizedAllocations) {
    using file_type::motion_table::MotionData;
    using file_type::motion_table::MotionTable;
    constexpr std::uint32_t KEYS = 8'000;
    const std::uint32_t buckets = [] {
        std::unordered_map<std::uint32_t, MotionData> sized;
        sized.reserve(KEYS);
        return static_cast<std::uint32_t>(sized.bucket_count());
    }();
    struct KeySet {
        const char* label;
        std::function<std::uint32_t(std::uint32_t)> key;
    };
    const KeySet key_sets[] = {
        {"multiples of a node map's bucket count", [=](std::uint32_t i) { return i * buckets; }},
        {"multiples of 2^16", [](std::uint32_t i) { return i << 16; }},
        {"multiples of 2^19", [](std::uint32_t i) { return i << 19; }},
    };
    const auto record = [](std::uint8_t bitfield) { return MotionData{.bitfield = bitfield}; };
    for (const KeySet& set : key_sets) {
        SCOPED_TRACE(set.label);
        const auto key = set.key;
        // Every map: the flooding keys, then the first key again with another value.
        MotionTableBytes out;
        out.u32(0x09000001).u32(0x8000003D).count(KEYS + 1);
        for (std::uint32_t i = 0; i < KEYS; ++i) out.style_default(key(i), i);
        out.style_default(key(0), 0xFFFF);
        for (int map = 0; map < 2; ++map) {  // cycles, modifiers
            out.map_count(KEYS + 1);
            for (std::uint32_t i = 0; i < KEYS; ++i) out.entry(key(i), record(0x11));
            out.entry(key(0), record(0xEE));
        }
        // Link groups: group 1 holds the flooding keys, every other group none; a last group
        // under the first outer key holds one record.
        out.count(KEYS + 1);
        for (std::uint32_t i = 0; i < KEYS; ++i) {
            out.u32(key(i)).map_count(i == 1 ? KEYS : 0);
            if (i == 1) {
                for (std::uint32_t j = 0; j < KEYS; ++j) out.entry(key(j), record(0x22));
            }
        }
        out.u32(key(0)).map_count(1).entry(7, record(0xEE));
        const Bytes bytes = out.bytes();

        ByteCursor cursor(bytes);
        const AllocationProbe probe;
        const auto table = MotionTable::read(cursor);
        ASSERT_TRUE(table.has_value()) << to_string(table.error());
        EXPECT_EQ(cursor.position(), bytes.size());
        EXPECT_LT(probe.largest_request(), 8 * bytes.size());

        EXPECT_EQ(table->style_defaults.size(), KEYS);
        EXPECT_EQ(table->style_defaults.at(key(0)), 0xFFFFu);
        EXPECT_EQ(table->style_defaults.at(key(KEYS - 1)), KEYS - 1);
        for (const auto* map : {&table->cycles, &table->modifiers}) {
            EXPECT_EQ(map->size(), KEYS);
            EXPECT_EQ(map->at(key(0)).bitfield, 0xEE);
            EXPECT_EQ(map->at(key(KEYS - 1)).bitfield, 0x11);
        }
        EXPECT_EQ(table->links.size(), KEYS);
        EXPECT_EQ(table->links.at(key(1)).size(), KEYS);
        EXPECT_EQ(table->links.at(key(1)).at(key(KEYS - 1)).bitfield, 0x22);
        EXPECT_EQ(table->links.at(key(0)).size(), 1u);
        EXPECT_EQ(table->links.at(key(0)).at(7).bitfield, 0xEE);
    }
}

TEST(DamagedStreams, ADeclaredLengthBeyondTheDataReservesOnlyWhatItCanProduce) {
    for (const std::size_t stream_bytes : {0u, 1u, 17u, 1000u, 100000u}) {
        Bytes input = {0xFF, 0xFF, 0xFF, 0xFF};
        input.resize(4 + stream_bytes, 0x00);  // flag bytes of literals, and zero literals
        const AllocationProbe probe;
        const Bytes output = utils::decompress_lrs(input);
        EXPECT_LE(probe.largest_request(), (stream_bytes / 17 + 1) * 136) << stream_bytes;
        EXPECT_LE(output.size(), stream_bytes);
    }
}

}  // namespace
}  // namespace marrowvale_dat::testing
