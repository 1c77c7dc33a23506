// SPDX-License-Identifier: MIT
#include "archive_fixture.hpp"

#include <map>

namespace marrowvale_dat::testing {
namespace {

using namespace marrowvale_test_support;
using format::NODE_SIZE;

// An offset no sound archive has: reading a node there fails, so a branch word that holds it
// proves the walk left that word alone.
constexpr RawWord NEVER_READ{0xFFFFFF00};

FileSpec file(std::uint32_t id, std::string_view content) {
    return {.id = id, .bytes = text_bytes(content)};
}

std::vector<std::uint32_t> ids_of(const DatDatabase& database) {
    std::vector<std::uint32_t> ids;
    for (const DatFileEntry& entry : database.files()) ids.push_back(entry.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(DirectoryWalk, ARootOffsetOfZeroIsAnEmptyDirectory) {
    ArchiveWriter writer;
    writer.add_file(file(1, "unlisted"));
    WrittenArchive archive = writer.write();
    DatHeader header = archive.header;
    header.root_offset = 0;
    archive.set_header(header);
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    EXPECT_TRUE(opened->files().empty());
    EXPECT_EQ(opened->directory_shape(), (DirectoryShape{.nodes = 0, .depth = 0}));
}

// Hand-made trees whose walk must visit exactly the listed nodes.
TEST(DirectoryWalk, VisitsOnlyTheChildrenAnInnerNodeOwns) {
    ArchiveWriter writer;
    std::vector<FileRef> f;
    for (std::uint32_t id = 1; id <= 8; ++id) f.push_back(writer.add_file(file(id, "x")));

    const NodeRef root = writer.add_node();
    const NodeRef child0 = writer.add_node({.entries = {f[3]}});
    const NodeRef child2 = writer.add_node({.entries = {f[4]}});
    const NodeRef child3 = writer.add_node({.entries = {f[5]}});
    // n = 3: children 0 to 3, a zero word at 1 skipped, the word at 4 beyond them ignored.
    writer.node(root).entries = {f[0], f[1], f[2]};
    writer.node(root).branches[0] = child0;
    writer.node(root).branches[2] = child2;
    writer.node(root).branches[3] = child3;
    writer.node(root).branches[4] = NEVER_READ;
    // A leaf's other branch words are never looked at.
    for (std::uint32_t j = 1; j < BRANCH_COUNT; ++j) writer.node(child0).branches[j] = NEVER_READ;

    const auto opened = open_written(writer.write());
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    EXPECT_EQ(ids_of(*opened), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(opened->directory_shape(), (DirectoryShape{.nodes = 4, .depth = 2}));
}

TEST(DirectoryWalk, AnEmptyRootWithABranchVisitsExactlyChildZero) {
    ArchiveWriter writer;
    const FileRef only = writer.add_file(file(7, "seven"));
    const NodeRef root = writer.add_node();
    const NodeRef child = writer.add_node({.entries = {only}});
    writer.node(root).branches[0] = child;
    writer.node(root).branches[1] = NEVER_READ;
    const auto opened = open_written(writer.write());
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    EXPECT_EQ(ids_of(*opened), std::vector<std::uint32_t>{7});
}

TEST(DirectoryWalk, AnEmptyLeafRootIsAnEmptyIndex) {
    ArchiveWriter writer;
    writer.add_node();
    const auto opened = open_written(writer.write());
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    EXPECT_TRUE(opened->files().empty());
    EXPECT_EQ(opened->directory_shape(), (DirectoryShape{.nodes = 1, .depth = 1}));
}

TEST(DirectoryWalk, ANodeHoldsAtMostSixtyOneEntries) {
    ArchiveWriter writer;
    NodeSpec full;
    for (std::uint32_t id = 1; id <= MAX_NODE_ENTRIES; ++id) {
        full.entries.emplace_back(writer.add_file(file(id, "e")));
    }
    writer.add_node(full);
    const WrittenArchive archive = writer.write();
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    EXPECT_EQ(opened->files().size(), MAX_NODE_ENTRIES);
    // A node announcing 62 is a row of the damaged-input table.
}

// A node that announces more entries than it has room for fails, at the root or below it, with
// the entry reader's end of data where the entry past the last would begin; the error's site
// names the node and the count it announces.
TEST(DirectoryWalk, AnOverfullNodeFailsWithItsCountInTheErrorsSite) {
    for (const std::uint32_t count : {MAX_NODE_ENTRIES + 1, 70u, 0xFFFFFFFFu}) {
        for (const bool below_the_root : {false, true}) {
            SCOPED_TRACE(::testing::Message() << count << (below_the_root ? " below" : " at")
                                              << " the root");
            ArchiveWriter writer;
            const NodeRef root = writer.add_node({.entries = {writer.add_file(file(1, "one"))}});
            NodeRef overfull = root;
            if (below_the_root) {
                overfull = writer.add_node({.entries = {writer.add_file(file(2, "two"))}});
                writer.node(root).branches[0] = overfull;
            }
            WrittenArchive archive = writer.write();
            archive.set_node_count(overfull.index, count);
            const auto opened = open_written(archive);
            ASSERT_FALSE(opened.has_value());
            const ErrorSite& site = opened.error().site();
            EXPECT_EQ(site.subject, ErrorSite::Subject::DirectoryNode);
            EXPECT_EQ(site.chain, archive.nodes[overfull.index].offset());
            EXPECT_EQ(site.entry_count, count);
            const auto* read = opened.error().get_if<error::BinRead>();
            ASSERT_NE(read, nullptr);
            ASSERT_EQ(read->error.frames.size(), 1u);
            EXPECT_EQ(read->error.frames[0].location, DatFileEntry::bit_flags_site.location);
            EXPECT_EQ(read->error.offset, NODE_SIZE);
        }
    }
}

// Of two entries with one id, the one the depth-first walk reaches later stays.
TEST(DirectoryWalk, TheLaterEntryOfAnIdWins) {
    ArchiveWriter writer;
    const FileRef in_parent = writer.add_file(file(42, "parent"));
    const FileRef in_child = writer.add_file(file(42, "child"));
    const FileRef in_sibling0 = writer.add_file(file(43, "sibling 0"));
    const FileRef in_sibling1 = writer.add_file(file(43, "sibling 1"));
    const NodeRef root = writer.add_node({.entries = {in_parent}});
    const NodeRef child0 = writer.add_node({.entries = {in_child, in_sibling0}});
    const NodeRef child1 = writer.add_node({.entries = {in_sibling1}});
    writer.node(root).branches[0] = child0;
    writer.node(root).branches[1] = child1;
    const auto opened = open_written(writer.write());
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    EXPECT_EQ(opened->files().size(), 2u);
    EXPECT_EQ(opened->get_file(42), text_bytes("child"));
    EXPECT_EQ(opened->get_file(43), text_bytes("sibling 1"));
}

struct Listed {
    std::uint32_t id;
    std::string_view content;
};

struct ShadowCase {
    std::string_view name;
    // The tree is always the same: the root, its children 0 and 1, and child 0's child 0. The
    // walk meets their entries in the order root, child 0, grandchild, child 1.
    std::vector<Listed> root, child0, grandchild, child1;
    std::vector<std::string_view> shadowed;  // contents, in walk order
};

// The entries a later entry with the same id replaced are kept, in walk order, whole.
TEST(DirectoryWalk, KeepsEveryReplacedEntryAsShadowedInWalkOrder) {
    const std::vector<ShadowCase> cases = {
        {"no id repeats", {{1, "a"}}, {{2, "b"}}, {{3, "c"}}, {{4, "d"}}, {}},
        {"parent and child", {{42, "parent"}}, {{42, "child"}}, {}, {}, {"parent"}},
        {"siblings", {}, {{43, "sibling 0"}}, {}, {{43, "sibling 1"}}, {"sibling 0"}},
        {"a grandchild comes before its parent's later sibling",
         {}, {}, {{44, "grandchild"}}, {{44, "sibling 1"}}, {"grandchild"}},
        {"one node lists an id twice", {{46, "first"}, {46, "second"}}, {}, {}, {}, {"first"}},
        {"an id three times",
         {{45, "root"}}, {}, {{45, "grandchild"}}, {{45, "sibling 1"}}, {"root", "grandchild"}},
        {"replaced in another order than met",
         {{50, "root 50"}, {51, "root 51"}}, {{51, "child 51"}}, {}, {{50, "sibling 50"}},
         {"root 50", "root 51"}},
    };
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveWriter writer;
        std::map<std::string_view, FileRef> refs;
        std::map<std::uint32_t, std::string_view> winner;
        std::size_t listed = 0;
        // Each node lists one id of its own first: a root with no entry would own only child 0.
        const auto node_of = [&](std::uint32_t own_id, const std::vector<Listed>& entries) {
            NodeSpec spec;
            spec.entries.emplace_back(writer.add_file(file(own_id, "own")));
            for (const Listed& e : entries) {
                refs.emplace(e.content, writer.add_file(file(e.id, e.content)));
                spec.entries.emplace_back(refs.at(e.content));
                winner[e.id] = e.content;
            }
            listed += spec.entries.size();
            return writer.add_node(spec);
        };
        const NodeRef root = node_of(1000, c.root);
        const NodeRef child0 = node_of(1001, c.child0);
        const NodeRef grandchild = node_of(1002, c.grandchild);
        const NodeRef child1 = node_of(1003, c.child1);
        writer.node(root).branches[0] = child0;
        writer.node(root).branches[1] = child1;
        writer.node(child0).branches[0] = grandchild;
        const WrittenArchive archive = writer.write();

        const auto opened = open_written(archive);
        ASSERT_TRUE(opened.has_value()) << failure_of(opened);
        std::vector<DatFileEntry> expected;
        expected.reserve(c.shadowed.size());
        for (std::string_view content : c.shadowed) {
            expected.push_back(archive.files[refs.at(content).index].entry);
        }
        EXPECT_EQ(opened->shadowed(), expected);
        EXPECT_EQ(opened->files().size() + opened->shadowed().size(), listed);
        for (const auto& [id, content] : winner) {
            EXPECT_EQ(opened->get_file(id), text_bytes(content)) << "id " << id;
        }
    }
}

// Far deeper than any real tree: walked without recursion, so the call stack never grows.
TEST(DirectoryWalk, WalksAVeryDeepChainOfNodes) {
    constexpr std::uint32_t depth = 3000;
    ArchiveWriter writer({.block_size = 2048});
    std::vector<NodeRef> nodes;
    for (std::uint32_t level = 0; level < depth; ++level) {
        nodes.push_back(writer.add_node({.entries = {DatFileEntry{.id = level + 1}}}));
    }
    for (std::uint32_t level = 0; level + 1 < depth; ++level) {
        writer.node(nodes[level]).branches[0] = nodes[level + 1];
    }
    const auto opened = open_written(writer.write());
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    EXPECT_EQ(opened->files().size(), depth);
    EXPECT_EQ(opened->directory_shape(), (DirectoryShape{.nodes = depth, .depth = depth}));
}

}  // namespace
}  // namespace marrowvale_dat::testing
