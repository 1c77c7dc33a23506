// SPDX-License-Identifier: MIT
// --salvage: an archive whose directory is damaged in a node is listed, checked and extracted as
// far as its directory can be walked; each loss is a warning on standard error, followed once by
// the caveat about older entries, and the status is 1. Without it the open fails as ever.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <marrowvale_test_support/temp_path.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace marrowvale_tool_test {
namespace {

// Where the damaged branch leads: past the end of every archive here.
constexpr std::uint32_t LOST_NODE = 0x7FFFF000;
// Compared as a whole line. The callers put the program name and the archive path before it, and
// it comes once, after the losses, however many there are.
constexpr const char* CAVEAT =
    "warning: part of the directory was lost: for an id listed more than once, the entry kept may "
    "be older than one that was lost";

// The sound archive with the root's branch 1 leading past the end: the subtree it held is lost.
struct DamagedDirectory {
    // Declared first and filled by its initializer, so the constructor body starts from a whole
    // archive on disk and damages it in place.
    ToolArchive archive = sound_archive();
    std::uint32_t root = 0;
    // What a salvaging run must still find. Ids that stood only below the cut branch are absent;
    // the order is that of archive.ids(), and the tests compare against it without sorting it.
    std::vector<std::uint32_t> kept;  // ids, ascending

    // Works out the loss from the nodes in memory while they are still sound, and only then cuts
    // the branch and rewrites the file. In the other order the walk would start at LOST_NODE,
    // which no node has as its offset, and node_at.at() would throw.
    DamagedDirectory() {
        WrittenArchive& written = archive.written;
        root = written.nodes[written.root].offset();
        // Branches name their target by offset in the archive, while the nodes stand in a vector:
        // this leads from the one to the other.
        std::map<std::uint32_t, std::size_t> node_at;
        for (std::size_t i = 0; i < written.nodes.size(); ++i)
            node_at[written.nodes[i].offset()] = i;
        std::set<std::uint32_t> lost;
        // A stack of offsets still to visit, started with the child that branch 1 of the root
        // leads to. The order of the visits does not matter, since the ids go into a set.
        std::vector<std::uint32_t> below{written.nodes[written.root].branches[1]};
        while (!below.empty()) {
            // Refers into written.nodes, not into the stack, so it stays valid through the pop and
            // the pushes below.
            const auto& node = written.nodes[node_at.at(below.back())];
            below.pop_back();
            for (const auto& entry : node.entries) lost.insert(entry.id);
            for (const std::uint32_t branch : node.branches) {
                // 0 stands for no branch. Pushed, it would be looked up as the offset of a node.
                if (branch != 0) below.push_back(branch);
            }
        }
        // The root's own entries and those below its other branches stay. An id met anywhere below
        // branch 1 counts as lost, even if another node listed it too.
        for (const std::uint32_t id : archive.ids()) {
            if (!lost.contains(id)) kept.push_back(id);
        }
        // This changes the nodes in memory alone; the tool reads the file, so the damage takes
        // effect with the write that follows.
        written.set_branch(written.root, 1, LOST_NODE);
        written.write_to(archive.file->path());
    }

    // Leaves out the program name and path so that the JSON test can reuse the text. The node's
    // address is spelled out three times here and must change together with LOST_NODE.
    std::string loss_warning() const {
        return fmt::format(
            "warning: lost the directory node at 0x7FFFF000 (a branch of the node at 0x{:08X}) "
            "and all below it: the block chain of the directory node at 0x7FFFF000 runs past the "
            "end of the archive at 0x7FFFF000 ({} bytes)",
            root, archive.length());
    }
    // What every subcommand writes on standard error under --salvage.
    std::string warnings() const {
        // Every line carries the same prefix, the loss first and the caveat last. One cut branch
        // makes one loss, however many nodes hung below it, so there are exactly two lines.
        const std::string prefix = "marrowvale: " + archive.path() + ": ";
        return prefix + loss_warning() + "\n" + prefix + CAVEAT + "\n";
    }
    // And what it writes without it.
    std::string failure() const {
        // The same cause as in the loss warning, but told as the reason the open failed: no parent
        // node, no caveat, and a single line.
        return fmt::format(
            "marrowvale: {}: damaged directory: the block chain of the directory node at "
            "0x7FFFF000 runs past the end of the archive at 0x7FFFF000 ({} bytes)\n",
            archive.path(), archive.length());
    }
};

TEST(Salvage, EverySubcommandWarnsOfEachLossAndEndsWithStatusOne) {
    const DamagedDirectory damaged;
    // Both sides of the split must hold something. With nothing kept, or nothing lost, the
    // comparisons in these tests would prove little.
    ASSERT_FALSE(damaged.kept.empty());
    ASSERT_LT(damaged.kept.size(), damaged.archive.ids().size());
    const marrowvale_test_support::TempDir folder;
    const std::string to = folder.path().string();
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"info"},
                                               {"info", "--json"},
                                               {"ls"},
                                               {"ls", "-1"},
                                               {"verify"},
                                               {"verify", "--json"},
                                               {"extract", "--to", to, "-q"}}) {
        // Names the command and its first option in a failure, as "info --json", since several
        // commands here share a subcommand.
        SCOPED_TRACE(command.front() + (command.size() > 1 ? " " + command[1] : ""));
        std::vector<std::string> arguments = command;
        arguments.insert(arguments.end(), {"-a", damaged.archive.path()});
        const ToolRun without = run_tool(arguments);
        EXPECT_EQ(without.exit_status, 1);
        EXPECT_EQ(without.err, damaged.failure());

        // Added to the very arguments that just failed, so the flag is the one difference between
        // the two runs.
        arguments.emplace_back("--salvage");
        const ToolRun salvaged = run_tool(arguments);
        EXPECT_EQ(salvaged.exit_status, 1);
        // The whole of standard error is compared: a warning given twice, or a complaint about a
        // kept file, fails the test.
        EXPECT_EQ(salvaged.err, damaged.warnings());
    }
}

TEST(Salvage, ListsAndExtractsWhatWasKept) {
    const DamagedDirectory damaged;
    // With -1 the output is bare ids, one to a line, so it can be compared whole, order included.
    const ToolRun ls = run_tool({"ls", "-1", "--salvage", "-a", damaged.archive.path()});
    std::string ids;
    for (const std::uint32_t id : damaged.kept) ids += fmt::format("0x{:08X}\n", id);
    EXPECT_EQ(ls.out, ids);

    const marrowvale_test_support::TempDir folder;
    // Here the archive is given as an operand, without -a, so that form is tried together with
    // --salvage too.
    const ToolRun extract =
        run_tool({"extract", "--to", folder.path().string(), "--salvage", damaged.archive.path()});
    EXPECT_EQ(extract.exit_status, 1);
    std::vector<std::uint32_t> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (entry.is_regular_file()) {
            // The file's name without its extension is the id in hexadecimal: 09000001.bin gives
            // 0x09000001.
            written.push_back(
                static_cast<std::uint32_t>(std::stoul(entry.path().stem().string(), nullptr, 16)));
        }
    }
    // A directory iterator promises no order, while kept is ascending.
    std::ranges::sort(written);
    EXPECT_EQ(written, damaged.kept);
    for (const std::uint32_t id : damaged.kept) {
        // The folder is the id's high byte: 0x09000001 is looked for at 09/09000001.bin.
        const auto path =
            folder.path() / fmt::format("{:02X}", id >> 24) / fmt::format("{:08X}.bin", id);
        EXPECT_EQ(std::filesystem::file_size(path), damaged.archive.content(id).size()) << id;
    }
}

TEST(Salvage, InfoAndVerifyCountTheLosses) {
    const DamagedDirectory damaged;
    const std::string path = damaged.archive.path();

    const ToolRun info = run_tool({"info", "--salvage", "-a", path});
    const std::vector<std::string> lines = lines_of(info.out);
    // Stops the test before back() is called on an empty list.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "directory losses: 1");
    // The newline in front ties the match to the start of a line. The count is of the ids still
    // reachable, not of those the sound archive held.
    EXPECT_NE(
        info.out.find(fmt::format("\nfiles:            {} (distinct ids)\n", damaged.kept.size())),
        std::string::npos)
        << info.out;

    // The message is the warning's text without its leading "warning: ", and offsets are strings
    // in hexadecimal. The object is compared whole, so a key added to the tool's output must be
    // added here.
    const nlohmann::json loss = {
        {"kind", "damaged"},
        {"node", "0x7FFFF000"},
        {"parent", fmt::format("0x{:08X}", damaged.root)},
        {"message", damaged.loss_warning().substr(std::string("warning: ").size())}};
    // Only standard output is parsed; the warnings go to standard error and leave the JSON intact.
    const auto info_json =
        nlohmann::json::parse(run_tool({"info", "--json", "--salvage", "-a", path}).out);
    EXPECT_EQ(info_json["files"], damaged.kept.size());
    EXPECT_EQ(info_json["directory"]["losses"], 1);
    EXPECT_EQ(info_json["losses"], nlohmann::json::array({loss}));

    const ToolRun verify = run_tool({"verify", "--salvage", "-a", path});
    // One line is the summary alone: no kept file is reported as damaged.
    EXPECT_EQ(lines_of(verify.out).size(), 1u) << verify.out;
    EXPECT_TRUE(verify.out.starts_with(fmt::format("{} files checked (", damaged.kept.size())))
        << verify.out;
    EXPECT_TRUE(verify.out.ends_with(": all sound, 1 directory loss\n")) << verify.out;
    const auto verify_json =
        nlohmann::json::parse(run_tool({"verify", "--json", "--salvage", "-a", path}).out);
    // The loss alone makes the status "damaged", although the text form above calls every file
    // checked sound.
    EXPECT_EQ(verify_json["status"], "damaged");
    EXPECT_EQ(verify_json["losses"], nlohmann::json::array({loss}));
}

// Salvaging a sound archive loses nothing and warns of nothing; the counts say so.
TEST(Salvage, ASoundArchiveIsReadAsEver) {
    const ToolArchive archive = sound_archive();
    const ToolRun info = run_tool({"info", "--salvage", "-a", archive.path()});
    EXPECT_EQ(info.exit_status, 0);
    EXPECT_EQ(info.err, "");
    // The flag adds just its count line at the end; all before it must match the plain run byte
    // for byte.
    EXPECT_EQ(info.out, run_tool({"info", "-a", archive.path()}).out + "directory losses: 0\n");
    const auto verify =
        nlohmann::json::parse(run_tool({"verify", "--json", "--salvage", archive.path()}).out);
    EXPECT_EQ(verify["status"], "sound");
    // The key is there even with nothing lost, as an empty array.
    EXPECT_EQ(verify["losses"], nlohmann::json::array());
    const ToolRun ls = run_tool({"ls", "--salvage", "-a", archive.path()});
    EXPECT_EQ(ls.exit_status, 0);
    EXPECT_EQ(ls.err, "");
}

// A leaf whose branch leads back to the root loses no entry, but the walk skipped a node: still a
// warning, the caveat and status 1.
TEST(Salvage, ALoopIsSkippedAndTold) {
    ToolArchive archive = sound_archive();
    WrittenArchive& written = archive.written;
    const std::uint32_t root = written.nodes[written.root].offset();
    // A first branch of 0 marks a leaf. The root is ruled out so that the loop passes through two
    // different nodes.
    const auto leaf = std::ranges::find_if(written.nodes, [&](const auto& node) {
        return node.branches[0] == 0 && node.offset() != root;
    });
    ASSERT_NE(leaf, written.nodes.end());
    const std::uint32_t leaf_offset = leaf->offset();
    // The iterator's distance from the start is the index set_branch takes. The walk now goes from
    // the root down to this leaf and back to the root, which it has already visited.
    written.set_branch(static_cast<std::size_t>(leaf - written.nodes.begin()), 0, root);
    written.write_to(archive.file->path());

    const ToolRun ls = run_tool({"ls", "-1", "--salvage", "-a", archive.path()});
    EXPECT_EQ(ls.exit_status, 1);
    std::string ids;
    // Every id of the archive is expected, since the skipped node's entries were read on the first
    // visit.
    for (const std::uint32_t id : archive.ids()) ids += fmt::format("0x{:08X}\n", id);
    EXPECT_EQ(ls.out, ids);
    const std::string prefix = "marrowvale: " + archive.path() + ": ";
    // The root is named as the node skipped and the leaf as its parent, the reverse of their
    // places in the sound tree.
    EXPECT_EQ(ls.err, prefix +
                          fmt::format("warning: skipped the directory node at 0x{:08X} (a branch "
                                      "of the node at 0x{:08X}): it was reached before, through a "
                                      "loop or a subtree two nodes share",
                                      root, leaf_offset) +
                          "\n" + prefix + CAVEAT + "\n");
}

}  // namespace
}  // namespace marrowvale_tool_test
