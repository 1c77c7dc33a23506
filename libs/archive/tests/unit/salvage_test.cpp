// SPDX-License-Identifier: MIT
// Opening with {.salvage = true}: a directory damaged in a node keeps every entry reachable
// through the nodes that can be read, and tells what it passed over.

#include "archive_fixture.hpp"
#include "detail/blocks_read.hpp"

#include <marrowvale_dat/directory_loss.hpp>
#include <marrowvale_dat/format.hpp>
#include <marrowvale_test_support/hostile_archives.hpp>

#include <algorithm>
#include <functional>

namespace marrowvale_dat::testing {
namespace {

using namespace marrowvale_test_support;
using detail::blocks_read_on_this_thread;
using Kind = DirectoryLoss::Kind;

// Past the end of every archive below: a node there cannot be read.
constexpr std::uint32_t PAST_THE_END = 0x7FFFFF00;
// A branch word the walk must leave alone: reading a node there would fail.
constexpr RawWord NEVER_READ{0xFFFFFF00};

// The database returned outlives the local TempFile, so a caller works through the open database
// and must not count on the path.
std::expected<DatDatabase, DatError> open_salvaging(const WrittenArchive& archive) {
    TempFile file;
    archive.write_to(file.path());
    return DatDatabase::open(file.path(), {.read_path = fixture_read_path(), .salvage = true});
}

// Sorted so that a case can list its ids without knowing the order of files(). Duplicates are
// kept: an entry collected twice would make the comparison fail.
std::vector<std::uint32_t> ids_of(const DatDatabase& database) {
    std::vector<std::uint32_t> ids;
    for (const DatFileEntry& entry : database.files()) ids.push_back(entry.id);
    std::ranges::sort(ids);
    return ids;
}

// Both ends are included, and a first above last gives an empty list. The largest 32-bit value
// cannot serve as last, because the counter would wrap to 0 and the loop would not end.
std::vector<std::uint32_t> ids_from(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

// Only the ids are filled in. That is enough for cases that compare the index and the losses and
// fetch no file.
NodeSpec listing(std::initializer_list<std::uint32_t> ids) {
    NodeSpec spec;
    for (const std::uint32_t id : ids) spec.entries.push_back(DatFileEntry{.id = id});
    return spec;
}

// The chain of `node` breaks off after its first block, inside its first entry's node.
void break_chain(WrittenArchive& archive, NodeRef node) {
    // This patches bytes already laid out, so it comes after write(). The node's first block stays
    // readable, and only its link to the second one leads outside the archive.
    archive.set_next_block(archive.nodes[node.index].blocks, 0, PAST_THE_END);
}

// One expected loss, compared field by field. A parent of 0 stands for the root, which no node
// branches to.
struct ExpectedLoss {
    Kind kind;
    std::uint32_t node;
    std::uint32_t parent;
    std::string message;
};

// The archive is given as a function, so it is built only when its case runs, while the expected
// values are plain data made with the table.
struct SalvageCase {
    const char* name;
    std::function<WrittenArchive()> make;
    std::vector<std::uint32_t> kept;   // ids, ascending
    std::vector<ExpectedLoss> losses;  // in walk order
};

// Nodes stand in the order they are added, each in two blocks of 1024 bytes from 0x400 on: the
// first at 0x400, the second at 0xC00, the third at 0x1400, the fourth at 0x1C00, and so on.
const SalvageCase CASES[] = {
    {"a child past the end: its siblings' subtrees kept",
     [] {
         ArchiveWriter w;
         // A node with n entries has n + 1 branches, so these two entries give the root the three
         // branches set below.
         const NodeRef root = w.add_node(listing({1, 5}));
         const NodeRef child0 = w.add_node(listing({2}));
         const NodeRef grandchild = w.add_node(listing({3}));
         const NodeRef child2 = w.add_node(listing({4}));
         w.node(root).branches[0] = child0;
         // The bad branch stands between two good ones: id 4, below branch 2, is kept only if the
         // walk goes on after the loss.
         w.node(root).branches[1] = RawWord{PAST_THE_END};
         w.node(root).branches[2] = child2;
         w.node(child0).branches[0] = grandchild;
         return w.write();
     },
     {1, 2, 3, 4, 5},
     {{Kind::Damaged, PAST_THE_END, 0x400,
       "lost the directory node at 0x7FFFFF00 (a branch of the node at 0x00000400) and all below "
       "it: the block chain of the directory node at 0x7FFFFF00 runs past the end of the archive "
       "at 0x7FFFFF00 (9216 bytes)"}}},
    // Its one entry lies in its first block, which reads: still the node is lost whole.
    {"a child whose chain breaks off after its first block: it and its subtree lost",
     [] {
         ArchiveWriter w;
         const NodeRef root = w.add_node(listing({1}));
         // Second to be added, so it stands at 0xC00, the node named in the loss. The message's
         // other address, 0x7FFFFF00, is where its chain breaks off.
         const NodeRef child0 = w.add_node(listing({2}));
         const NodeRef grandchild = w.add_node(listing({3}));
         const NodeRef child1 = w.add_node(listing({4}));
         w.node(root).branches[0] = child0;
         w.node(root).branches[1] = child1;
         // Id 3 is lost although its node is whole, because the only way to it leads through
         // child0. Id 4 hangs from the root directly and stays.
         w.node(child0).branches[0] = grandchild;
         WrittenArchive a = w.write();
         break_chain(a, child0);
         return a;
     },
     {1, 4},
     {{Kind::Damaged, 0xC00, 0x400,
       "lost the directory node at 0x00000C00 (a branch of the node at 0x00000400) and all below "
       "it: the block chain of the directory node at 0x00000C00 runs past the end of the archive "
       "at 0x7FFFFF00 (9216 bytes)"}}},
    {"a root that cannot be read: an empty index",
     [] {
         ArchiveWriter w;
         w.add_node(listing({1}));
         WrittenArchive a = w.write();
         DatHeader header = a.header;
         // The node itself is untouched, but nothing leads to it any more, so id 1 is not found.
         // The archive is 0x400 bytes and one node of 0x800, the 3072 bytes in the message.
         header.root_offset = PAST_THE_END;
         a.set_header(header);
         return a;
     },
     {},
     {{Kind::Damaged, PAST_THE_END, 0,
       "lost the root directory node at 0x7FFFFF00 and all below it: the block chain of the "
       "directory node at 0x7FFFFF00 runs past the end of the archive at 0x7FFFFF00 (3072 "
       "bytes)"}}},
    {"a branch back to an ancestor",
     [] {
         ArchiveWriter w;
         const NodeRef root = w.add_node(listing({1}));
         const NodeRef child = w.add_node(listing({2}));
         const NodeRef grandchild = w.add_node(listing({3}));
         w.node(root).branches[0] = child;
         w.node(child).branches[0] = grandchild;
         // The loss names the root, 0x400, as the node skipped and the grandchild, 0x1400, as its
         // parent. The root's own entry is not collected a second time.
         w.node(grandchild).branches[0] = root;
         return w.write();
     },
     {1, 2, 3},
     {{Kind::ReachedTwice, 0x400, 0x1400,
       "skipped the directory node at 0x00000400 (a branch of the node at 0x00001400): it was "
       "reached before, through a loop or a subtree two nodes share"}}},
    {"every branch of a node back to its parent: told once",
     [] {
         ArchiveWriter w;
         const NodeRef root = w.add_node(listing({1}));
         // Two entries make three branches in use, 0 to 2, and all three lead back to the root.
         // They give one loss, since node and parent are the same each time.
         const NodeRef child = w.add_node(listing({2, 3}));
         w.node(root).branches[0] = child;
         for (std::uint32_t j = 0; j <= 2; ++j) w.node(child).branches[j] = root;
         return w.write();
     },
     {1, 2, 3},
     {{Kind::ReachedTwice, 0x400, 0xC00,
       "skipped the directory node at 0x00000400 (a branch of the node at 0x00000C00): it was "
       "reached before, through a loop or a subtree two nodes share"}}},
    {"a node that is its own child",
     [] {
         ArchiveWriter w;
         const NodeRef root = w.add_node(listing({1}));
         const NodeRef child = w.add_node(listing({2}));
         w.node(root).branches[0] = child;
         // The right side of an assignment is evaluated first, so node(root) is looked up only
         // after the new node is added, and the reference cannot go stale if adding moves the
         // nodes. Id 3 shows that the walk continues after the loop in branch 0.
         w.node(root).branches[1] = w.add_node(listing({3}));
         w.node(child).branches[0] = child;
         return w.write();
     },
     {1, 2, 3},
     {{Kind::ReachedTwice, 0xC00, 0xC00,
       "skipped the directory node at 0x00000C00 (a branch of the node at 0x00000C00): it was "
       "reached before, through a loop or a subtree two nodes share"}}},
    // Walked under the first parent, in the walk's order, and skipped under the second.
    {"two parents sharing a child",
     [] {
         ArchiveWriter w;
         const NodeRef root = w.add_node(listing({1, 9}));
         const NodeRef child = w.add_node(listing({2}));
         const NodeRef shared = w.add_node(listing({3}));
         w.node(root).branches[0] = child;
         w.node(root).branches[1] = shared;
         // The walk goes depth first: child's subtree comes before the root's branch 1. So shared
         // is read under child, and the loss names the root, 0x400, as the parent whose branch was
         // skipped.
         w.node(child).branches[0] = shared;
         return w.write();
     },
     {1, 2, 3, 9},
     {{Kind::ReachedTwice, 0x1400, 0x400,
       "skipped the directory node at 0x00001400 (a branch of the node at 0x00000400): it was "
       "reached before, through a loop or a subtree two nodes share"}}},
    {"a node announcing 70 entries: its 61 kept, and all 62 children",
     [] {
         ArchiveWriter w;
         NodeSpec full;
         for (std::uint32_t id = 1; id <= MAX_NODE_ENTRIES; ++id) {
             full.entries.push_back(DatFileEntry{.id = id});
         }
         // The count written is set apart from the entries present: the node announces 70 but
         // carries 61.
         full.count = 70;
         const NodeRef root = w.add_node(full);
         w.node(root).branches[0] = w.add_node(listing({100}));
         // Branches 0 and 61 are the first and last of the 62 a full node has, so finding both ids
         // shows that the cut to 61 entries costs no child.
         w.node(root).branches[61] = w.add_node(listing({161}));
         return w.write();
     },
     [] {
         // Called on the spot, since kept is a list and not a function. Both added ids are above
         // 61, which keeps it ascending as the comparison needs.
         std::vector<std::uint32_t> ids = ids_from(1, MAX_NODE_ENTRIES);
         ids.insert(ids.end(), {100, 161});
         return ids;
     }(),
     {{Kind::Overfull, 0x400, 0,
       "the root directory node at 0x00000400 lists 70 entries, more than the 61 a node holds: "
       "kept the 61 it has room for, lost the rest"}}},
    {"a leaf announcing 4294967295 entries: its other branch words left alone",
     [] {
         ArchiveWriter w;
         const NodeRef root = w.add_node(listing({1}));
         NodeSpec leaf;
         for (std::uint32_t id = 100; id < 100 + MAX_NODE_ENTRIES; ++id) {
             leaf.entries.push_back(DatFileEntry{.id = id});
         }
         // The largest count the word can hold, and the one for which count + 1, the number of
         // branches, wraps to 0 in 32 bits.
         leaf.count = 0xFFFFFFFF;
         // Branch 0 is left unset, which marks the node as a leaf. Following this word would add a
         // Damaged loss, and the case expects only the Overfull one.
         leaf.branches[1] = NEVER_READ;
         w.node(root).branches[0] = w.add_node(leaf);
         return w.write();
     },
     [] {
         std::vector<std::uint32_t> ids{1};
         // The leaf's ids run from 100 to 160, which is 61 of them, after the root's id 1.
         const std::vector<std::uint32_t> leaf = ids_from(100, 100 + MAX_NODE_ENTRIES - 1);
         ids.insert(ids.end(), leaf.begin(), leaf.end());
         return ids;
     }(),
     {{Kind::Overfull, 0xC00, 0x400,
       "the directory node at 0x00000C00 (a branch of the node at 0x00000400) lists 4294967295 "
       "entries, more than the 61 a node holds: kept the 61 it has room for, lost the rest"}}},
    // A damaged node reached again is skipped like any other, not read again.
    {"damage in several subtrees, in walk order",
     [] {
         ArchiveWriter w;
         const NodeRef root = w.add_node(listing({1, 2, 3}));
         const NodeRef broken = w.add_node(listing({10}));
         const NodeRef child1 = w.add_node(listing({11}));
         const NodeRef child2 = w.add_node(listing({12}));
         w.node(root).branches[0] = broken;
         w.node(root).branches[1] = child1;
         w.node(root).branches[2] = child2;
         // Three entries give the root branches 0 to 3, and the last one repeats the first. It is
         // told as ReachedTwice, so a node counts as reached even when reading it failed.
         w.node(root).branches[3] = broken;
         // This loss lies a level deeper than the other two and is still expected between them,
         // because child1's subtree is finished before the root's branch 3 is looked at.
         w.node(child1).branches[0] = RawWord{PAST_THE_END};
         WrittenArchive a = w.write();
         break_chain(a, broken);
         return a;
     },
     {1, 2, 3, 11, 12},
     {{Kind::Damaged, 0xC00, 0x400,
       "lost the directory node at 0x00000C00 (a branch of the node at 0x00000400) and all below "
       "it: the block chain of the directory node at 0x00000C00 runs past the end of the archive "
       "at 0x7FFFFF00 (9216 bytes)"},
      {Kind::Damaged, PAST_THE_END, 0x1400,
       "lost the directory node at 0x7FFFFF00 (a branch of the node at 0x00001400) and all below "
       "it: the block chain of the directory node at 0x7FFFFF00 runs past the end of the archive "
       "at 0x7FFFFF00 (9216 bytes)"},
      {Kind::ReachedTwice, 0xC00, 0x400,
       "skipped the directory node at 0x00000C00 (a branch of the node at 0x00000400): it was "
       "reached before, through a loop or a subtree two nodes share"}}},
};

TEST(Salvage, KeepsWhatTheSoundNodesReachAndTellsEachLoss) {
    for (const SalvageCase& c : CASES) {
        SCOPED_TRACE(c.name);
        const WrittenArchive archive = c.make();
        const auto opened = open_salvaging(archive);
        ASSERT_TRUE(opened.has_value()) << failure_of(opened);
        EXPECT_EQ(ids_of(*opened), c.kept);
        // Fatal on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(opened->losses().size(), c.losses.size());
        for (std::size_t i = 0; i < c.losses.size(); ++i) {
            const DirectoryLoss& loss = opened->losses()[i];
            EXPECT_EQ(loss.kind, c.losses[i].kind) << i;
            EXPECT_EQ(loss.node, c.losses[i].node) << i;
            EXPECT_EQ(loss.parent, c.losses[i].parent) << i;
            EXPECT_EQ(error::loss_message(loss), c.losses[i].message) << i;
        }
        // True for each kind of loss in the table, even where no entry is missing, as when a
        // branch only leads back to an ancestor.
        EXPECT_TRUE(opened->may_hold_older_entries());

        // Without salvage the open fails, with the error of the first loss.
        const auto whole = open_written(archive);
        // The ordinary open refuses each of these archives, including those that are merely
        // overfull or reach a node twice. Since it stops at the first fault, its error has to
        // match the front of the list.
        ASSERT_FALSE(whole.has_value());
        EXPECT_EQ(error::debug_string(whole.error()),
                  error::debug_string(opened->losses().front().error));
        EXPECT_EQ(error::message(whole.error()), error::message(opened->losses().front().error));
    }
}

// The walk's order decides which of two entries with one id stays: when the later one is lost,
// the earlier stays, and the database says that this may be so.
TEST(Salvage, AnOlderEntryStaysWhenTheLaterOneIsLost) {
    ArchiveWriter w;
    // Both nodes list id 5. The root is walked before its child, so the child's entry is the later
    // one and wins while both can be read.
    const NodeRef root =
        w.add_node({.entries = {w.add_file({.id = 5, .bytes = text_bytes("older")})}});
    const NodeRef child =
        w.add_node({.entries = {w.add_file({.id = 5, .bytes = text_bytes("newer")})}});
    w.node(root).branches[0] = child;
    WrittenArchive archive = w.write();
    const auto sound = open_written(archive);
    ASSERT_TRUE(sound.has_value()) << failure_of(sound);
    EXPECT_EQ(sound->get_file(5), text_bytes("newer"));

    // The same archive is damaged after the sound open, so the two results differ only through the
    // child's broken chain.
    break_chain(archive, child);
    const auto salvaged = open_salvaging(archive);
    ASSERT_TRUE(salvaged.has_value()) << failure_of(salvaged);
    EXPECT_EQ(salvaged->get_file(5), text_bytes("older"));
    // The lost node's entry was never collected, so there is no second entry for id 5 to report.
    // The flag checked next is the only sign that a newer one may have existed.
    EXPECT_TRUE(salvaged->shadowed().empty());
    EXPECT_TRUE(salvaged->may_hold_older_entries());
    EXPECT_EQ(error::older_entries_caveat(),
              "part of the directory was lost: for an id listed more than once, the entry kept "
              "may be older than one that was lost");
}

TEST(Salvage, ASoundArchiveLosesNothing) {
    // One entry to a node spreads the four entries over several nodes, so the walk has branches to
    // follow. Id 1 is listed twice to give the comparison of shadowed() something to compare.
    const WrittenArchive archive = write_archive({{.id = 1, .bytes = text_bytes("one")},
                                                  {.id = 1, .bytes = text_bytes("again")},
                                                  {.id = 2, .bytes = text_bytes("two")},
                                                  {.id = 3, .bytes = text_bytes("three")}},
                                                 {.tree = {.leaf_entries = 1, .inner_entries = 1}});
    const auto whole = open_written(archive);
    const auto salvaged = open_salvaging(archive);
    ASSERT_TRUE(whole.has_value()) << failure_of(whole);
    ASSERT_TRUE(salvaged.has_value()) << failure_of(salvaged);
    EXPECT_TRUE(salvaged->losses().empty());
    // Stays false although id 1 is listed twice: a duplicate alone raises no doubt, only a loss
    // does.
    EXPECT_FALSE(salvaged->may_hold_older_entries());
    EXPECT_EQ(ids_of(*salvaged), ids_of(*whole));
    EXPECT_EQ(salvaged->shadowed(), whole->shadowed());
    EXPECT_EQ(salvaged->directory_shape(), whole->directory_shape());
    EXPECT_TRUE(whole->losses().empty());
}

// Nothing to salvage without a header.
TEST(Salvage, FailsWhenTheHeaderCannotBeRead) {
    WrittenArchive archive = write_archive({{.id = 1, .bytes = text_bytes("one")}});
    // The cut leaves too few bytes for the header, and without one there is no root offset to
    // start from. Salvage then fails with the same error as an ordinary open.
    archive.truncate(330);
    const auto salvaged = open_salvaging(archive);
    ASSERT_FALSE(salvaged.has_value());
    const auto whole = open_written(archive);
    ASSERT_FALSE(whole.has_value());
    EXPECT_EQ(error::debug_string(salvaged.error()), error::debug_string(whole.error()));
}

// Nodes that all start into one long chain: the first reads it, the second runs out of the walk's
// blocks half way, and the walk stops there rather than try every node still waiting.
TEST(Salvage, StopsAtTheWalksBoundAndCountsTheNodesNotRead) {
    const WrittenArchive archive = nodes_sharing_one_chain(64 * 1024);
    // The counter belongs to the thread and keeps running, so the cost of the open is a
    // difference. Both readings must be taken on this thread, with only the open between them.
    const std::uint64_t before = blocks_read_on_this_thread();
    const auto salvaged = open_salvaging(archive);
    const std::uint64_t read = blocks_read_on_this_thread() - before;
    // Running out of the budget is a loss and not a failure: the open still succeeds with what was
    // read before.
    ASSERT_TRUE(salvaged.has_value()) << failure_of(salvaged);
    // The walk's one budget: the blocks the archive holds, and one per node it can hold.
    EXPECT_LE(read, 64 * 1024 / 4 + 1 + 64 * 1024 / format::NODE_SIZE + 1);
    // Two losses stand for all that was missed: the node at which the budget ran out, and one more
    // for the stop. The nodes still waiting are counted in the second message, 68 in all, and get
    // no losses of their own.
    ASSERT_EQ(salvaged->losses().size(), 2u);
    const DirectoryLoss& ran_out = salvaged->losses()[0];
    const DirectoryLoss& stopped = salvaged->losses()[1];
    EXPECT_EQ(ran_out.kind, Kind::Damaged);
    // Of the 16424 blocks, 16384 are 65536 / 4, and the other 40 come from the share for nodes and
    // the rounding. The message gives the same place twice, as 0x44C4 and as 17604.
    EXPECT_EQ(error::loss_message(ran_out),
              "lost the directory node at 0x000044C4 (a branch of the node at 0x00000848) and all "
              "below it: directory walk reads more than the 16424 blocks an archive of 65536 "
              "bytes can hold, at the node at offset 17604");
    // The stop names the next node in line, 0x44C8, just 4 bytes after the one that ran out.
    EXPECT_EQ(stopped.kind, Kind::WalkStopped);
    EXPECT_EQ(error::loss_message(stopped),
              "the directory walk stopped at the directory node at 0x000044C8 (a branch of the "
              "node at 0x00000848), having read all the blocks or nodes an archive of 65536 bytes "
              "can hold: that node and 67 more waiting were not read");
}

}  // namespace
}  // namespace marrowvale_dat::testing
