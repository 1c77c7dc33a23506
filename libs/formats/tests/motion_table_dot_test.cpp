// SPDX-License-Identifier: MIT
#include <marrowvale_formats/dot_text.hpp>
#include <marrowvale_formats/motion_table_dot.hpp>

#include <marrowvale_sample_archive/sample_archive.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>
#include <marrowvale_test_support/temp_path.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace marrowvale_formats {
namespace {

using marrowvale_dat::ByteCursor;
using marrowvale_dat::file_type::motion_table::AnimEntry;
using marrowvale_dat::file_type::motion_table::MotionData;
using marrowvale_dat::file_type::motion_table::MotionTable;
using marrowvale_test_support::MotionTableBytes;
using marrowvale_test_support::TempDir;
using Json = nlohmann::json;

TEST(DotQuoted, EscapesWhatTheParserOrTheLabelWouldReadOtherwise) {
    const struct {
        std::string_view text;
        std::string_view quoted;
    } cases[] = {
        {"", R"("")"},
        {"Ready", R"("Ready")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(back\slash)", R"("back\\slash")"},
        {R"(\N)", R"("\\N")"},        // would show the node's name
        {R"(ends\)", R"("ends\\")"},  // would escape the closing quote
        {"two\nlines", R"("two\nlines")"},
        {"tab\there\r", R"("tab?here?")"},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},  // UTF-8 passes through
    };
    for (const auto& [text, quoted] : cases) EXPECT_EQ(dot_quoted(text), quoted) << text;
}

TEST(NodeTexts, NameSubstatesAndStancesOrShowThemInHex) {
    const struct {
        std::uint32_t substate;
        std::string_view text;
    } substates[] = {
        {0x0003, "Ready"},        // a posture, 0x41000003
        {0x4100'0003, "Ready"},   // only the low half counts
        {0x0005, "WalkForward"},  // 0x45000005
        {0x0186, "AttackHigh4"},  // a swing, 0x10000186
        {0x002B, "MagicBlast"},   // 0x4000002B
        {0x004C, "Cheer"},        // a quick emote, 0x1300004C
        {0x01A3, "0x01A3"},       // named under no class byte
        {0x003D, "0x003D"},       // named only as a stance
        {0x0000, "0x0000"},
    };
    for (const auto& [substate, text] : substates) {
        EXPECT_EQ(substate_text(substate), text) << std::hex << substate;
    }
    EXPECT_EQ(stance_text(0x8000'003D), "NonCombat");
    EXPECT_EQ(stance_text(0x8000'1234), "0x80001234");
}

bool dot_available() { return std::system("command -v dot > /dev/null 2>&1") == 0; }

// The graph laid out by Graphviz, as its JSON output (nodes and clusters in "objects", edges
// with "tail" and "head" indices into them).
Json render_with_dot(const std::string& graph) {
    TempDir directory;
    const auto input = directory.file("graph.dot");
    const auto output = directory.file("graph.json");
    std::ofstream(input) << graph;
    const std::string command =
        fmt::format("dot -Tjson '{}' -o '{}' 2>&1", input.string(), output.string());
    if (std::system(command.c_str()) != 0) throw std::runtime_error("dot failed on:\n" + graph);
    std::stringstream text;
    text << std::ifstream(output).rdbuf();
    return Json::parse(text.str());
}

std::string dot_of(const MotionTable& table) {
    StringTextSink sink;
    write_motion_table_dot(table, sink);
    return sink.text();
}

MotionTable read_table(const std::vector<std::uint8_t>& bytes) {
    ByteCursor cursor(bytes);
    auto table = MotionTable::read(cursor);
    if (!table) throw std::runtime_error("the fixture does not read as a motion table");
    return std::move(*table);
}

// One transition as a reader of the picture sees it: the stance's cluster, the two nodes' labels
// and the edge's label.
using Transition = std::tuple<std::string, std::string, std::string, std::string>;

// What the rendered graph shows: its transitions, sorted, and each cluster's node labels, sorted.
struct Rendered {
    std::vector<Transition> transitions;
    std::map<std::string, std::vector<std::string>> nodes_by_cluster;
};

Rendered read_rendered(const Json& graph) {
    EXPECT_EQ(graph["directed"], true);
    EXPECT_EQ(graph["strict"], false);
    std::map<int, std::string> cluster_of_node;
    std::map<int, std::string> node_labels;
    Rendered rendered;
    for (const Json& object : graph.value("objects", Json::array())) {
        if (object.contains("nodes")) {
            for (const Json& node : object["nodes"]) cluster_of_node[node] = object["label"];
        } else {
            node_labels[object["_gvid"]] = object["label"];
        }
    }
    for (const auto& [id, label] : node_labels) {
        rendered.nodes_by_cluster[cluster_of_node.at(id)].push_back(label);
    }
    for (auto& [cluster, labels] : rendered.nodes_by_cluster) std::ranges::sort(labels);
    for (const Json& edge : graph.value("edges", Json::array())) {
        const int tail = edge["tail"];
        const int head = edge["head"];
        EXPECT_EQ(cluster_of_node.at(tail), cluster_of_node.at(head));
        rendered.transitions.emplace_back(cluster_of_node.at(tail), node_labels.at(tail),
                                          node_labels.at(head), edge["label"]);
    }
    std::ranges::sort(rendered.transitions);
    return rendered;
}

MotionData with_anims(const std::vector<AnimEntry>& anims) {
    return MotionData{{anims.begin(), anims.end()}};
}

TEST(MotionTableDot, RendersOneEdgePerLinkRecordLabelledWithItsFirstAnimation) {
    if (!dot_available()) GTEST_SKIP() << "dot (Graphviz) is not installed; nothing to render with";
    MotionTableBytes bytes;
    bytes.u32(0x0900'0077).u32(0x8000'003D).count(0).map_count(0).map_count(0);
    bytes.count(4);
    // NonCombat, from Ready.
    bytes.u32(0x003D'0003)
        .map_count(4)
        .entry(0x0000'0005, with_anims({{0x0300'0010, 0, 10, 30.0f}}))
        .entry(0x4100'0012, with_anims({{0x0300'0011, 0, 10, 30.0f}}))
        .entry(0x0000'0012, MotionData{})  // the same destination by its low half, no animation
        .entry(0x0000'01A3, with_anims({{0x0300'0012, 0, 1, 1.0f}, {0x0300'0013, 0, 1, 1.0f}}));
    bytes.u32(0x1234'01A3).map_count(1).entry(0x0003, MotionData{});  // an unnamed stance
    bytes.u32(0x003C'0003).map_count(0);                              // HandCombat, no records
    bytes.u32(0x003D'0005).map_count(1).entry(0x0003, with_anims({{0x0300'0014, 0, 1, 1.0f}}));

    const Rendered rendered = read_rendered(render_with_dot(dot_of(read_table(bytes.bytes()))));

    EXPECT_EQ(rendered.transitions, (std::vector<Transition>{
                                        {"0x80001234", "0x01A3", "Ready", ""},
                                        {"NonCombat", "Ready", "0x01A3", "0x03000012"},
                                        {"NonCombat", "Ready", "Crouch", ""},
                                        {"NonCombat", "Ready", "Crouch", "0x03000011"},
                                        {"NonCombat", "Ready", "WalkForward", "0x03000010"},
                                        {"NonCombat", "WalkForward", "Ready", "0x03000014"},
                                    }));
    // A substate that transitions leave and reach is two nodes; a group without records still
    // shows where it starts.
    EXPECT_EQ(
        rendered.nodes_by_cluster,
        (std::map<std::string, std::vector<std::string>>{
            {"0x80001234", {"0x01A3", "Ready"}},
            {"HandCombat", {"Ready"}},
            {"NonCombat", {"0x01A3", "Crouch", "Ready", "Ready", "WalkForward", "WalkForward"}},
        }));
}

TEST(MotionTableDot, RendersATableWithoutLinks) {
    if (!dot_available()) GTEST_SKIP() << "dot (Graphviz) is not installed; nothing to render with";
    MotionTableBytes bytes;
    bytes.u32(0x0900'0078).u32(0).count(0).map_count(0).map_count(0).count(0);
    const Rendered rendered = read_rendered(render_with_dot(dot_of(read_table(bytes.bytes()))));
    EXPECT_TRUE(rendered.transitions.empty());
    EXPECT_TRUE(rendered.nodes_by_cluster.empty());
}

// The labels Graphviz shows are the texts given, whatever they hold.
TEST(MotionTableDot, QuotedTextsReachTheRenderedLabelsUnchanged) {
    if (!dot_available()) GTEST_SKIP() << "dot (Graphviz) is not installed; nothing to render with";
    const std::vector<std::string> texts = {R"(say "hi")", R"(back\slash)", R"(\N)", R"(ends\)"};
    std::string graph = "digraph texts {\n";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        graph += fmt::format("  n{} [label={}];\n", i, dot_quoted(texts[i]));
    }
    graph += "}\n";
    const Json rendered = render_with_dot(graph);
    for (const Json& node : rendered["objects"]) {
        const Json& draw = node["_ldraw_"];
        const auto text =
            std::ranges::find_if(draw, [](const Json& op) { return op["op"] == "T"; });
        ASSERT_NE(text, draw.end());
        EXPECT_EQ((*text)["text"], texts.at(node["_gvid"].get<std::size_t>()));
    }
}

// A creature's table from the sample archive: every link record is one edge, labelled with its
// record's first animation.
TEST(MotionTableDot, RendersACreaturesTableFromTheSampleArchive) {
    if (!dot_available()) GTEST_SKIP() << "dot (Graphviz) is not installed; nothing to render with";
    // The smallest sample with a creature: one motion table per 125 files.
    const auto files = marrowvale_sample_archive::sample_files({.file_count = 250});
    const auto creature =
        std::ranges::find(files, 0x0900'0002u, &marrowvale_test_support::FileSpec::id);
    ASSERT_NE(creature, files.end());
    const MotionTable table = read_table(creature->bytes);

    std::vector<std::string> expected_labels;
    for (const auto& [key, motions] : table.links) {
        for (const auto& [inner_key, data] : motions) {
            expected_labels.push_back(
                data.anims.empty() ? "" : fmt::format("0x{:08X}", data.anims.front().anim_id));
        }
    }
    ASSERT_GT(expected_labels.size(), 10u);
    std::vector<std::string> labels;
    const Rendered rendered = read_rendered(render_with_dot(dot_of(table)));
    for (const auto& [cluster, from, to, label] : rendered.transitions) {
        labels.push_back(label);
    }
    std::ranges::sort(expected_labels);
    std::ranges::sort(labels);
    EXPECT_EQ(labels, expected_labels);
}

// The nodes a graph declares and the edges it draws, by the names in its text.
struct GraphText {
    std::set<std::string> nodes;
    std::vector<std::pair<std::string, std::string>> edges;
    std::vector<std::string> comments;
};

GraphText read_graph_text(const std::string& graph) {
    GraphText text;
    std::istringstream lines(graph);
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        line.erase(0, first);
        if (line.starts_with("//")) {
            text.comments.push_back(line);
        } else if (const auto arrow = line.find(" -> "); arrow != std::string::npos) {
            const auto end = line.find(' ', arrow + 4);
            text.edges.emplace_back(line.substr(0, arrow), line.substr(arrow + 4, end - arrow - 4));
        } else if (line.starts_with("from_") || line.starts_with("to_")) {
            text.nodes.insert(line.substr(0, line.find(' ')));
        }
    }
    return text;
}

// Two stances: NonCombat's Ready leads to two substates, HandCombat's Ready to one; five nodes
// and three edges in all, in the order the graph writes them: HandCombat (0x8000003C) first.
MotionTable two_stance_table() {
    MotionTableBytes bytes;
    bytes.u32(0x0900'0079).u32(0x8000'003D).count(0).map_count(0).map_count(0);
    bytes.count(2);
    bytes.u32(0x003D'0003)
        .map_count(2)
        .entry(0x0000'0005, MotionData{})
        .entry(0x0000'0012, MotionData{});
    bytes.u32(0x003C'0003).map_count(1).entry(0x0000'0005, MotionData{});
    return read_table(bytes.bytes());
}

TEST(MotionTableDot, DrawsAtMostItsLimitsAndCountsWhatItLeftOut) {
    const struct {
        DotLimits limits;
        DotCounts counts;
        std::size_t edges_drawn;
    } cases[] = {
        {{5, 3}, {5, 3, 0, 0}, 3},  // all of it, exactly at the limits
        {{3, 3}, {5, 3, 2, 2}, 1},  // NonCombat's Ready without its destinations: no edge of it
        {{2, 3}, {5, 3, 3, 2}, 1},  // HandCombat alone
        {{5, 1}, {5, 3, 0, 2}, 1},  // every node, one edge
        {{0, 0}, {5, 3, 5, 3}, 0},  // an empty graph, still a graph
    };
    const MotionTable table = two_stance_table();
    for (const auto& [limits, counts, edges_drawn] : cases) {
        SCOPED_TRACE(fmt::format("at most {} nodes, {} edges", limits.nodes, limits.edges));
        StringTextSink sink;
        const DotCounts drawn = write_motion_table_dot(table, sink, limits);
        EXPECT_EQ(
            std::tie(drawn.nodes, drawn.edges, drawn.nodes_left_out, drawn.edges_left_out),
            std::tie(counts.nodes, counts.edges, counts.nodes_left_out, counts.edges_left_out));
        const GraphText graph = read_graph_text(sink.text());
        EXPECT_EQ(graph.nodes.size(), counts.nodes - counts.nodes_left_out);
        EXPECT_EQ(graph.edges.size(), edges_drawn);
        for (const auto& [from, to] : graph.edges) {
            EXPECT_TRUE(graph.nodes.contains(from) && graph.nodes.contains(to)) << from << to;
        }
        if (counts.cut()) {
            EXPECT_EQ(
                graph.comments,
                std::vector<std::string>{fmt::format(
                    "// left out: {} of 5 nodes and {} of 3 edges, to draw at most {} nodes "
                    "and {} edges",
                    counts.nodes_left_out, counts.edges_left_out, limits.nodes, limits.edges)});
        } else {
            EXPECT_TRUE(graph.comments.empty());
        }
        EXPECT_TRUE(sink.text().ends_with("}\n"));
    }
}

// 200,000 link groups without records are 200,000 nodes, more than Graphviz can lay out: the
// graph keeps the first 5,000.
TEST(MotionTableDot, ATableOfManyEmptyLinkGroupsDrawsFiveThousandNodes) {
    constexpr std::uint32_t GROUPS = 200'000;
    MotionTableBytes bytes;
    bytes.u32(0x0900'007A).u32(0x8000'003D).count(0).map_count(0).map_count(0);
    bytes.count(GROUPS);
    // Four stances of 50,000 substates each.
    for (std::uint32_t i = 0; i < GROUPS; ++i) {
        bytes.u32(((0x3C + i / 50'000) << 16) | (i % 50'000)).map_count(0);
    }
    const MotionTable table = read_table(bytes.bytes());
    ASSERT_EQ(table.links.size(), GROUPS);

    StringTextSink sink;
    const DotCounts drawn = write_motion_table_dot(table, sink);
    EXPECT_EQ(std::tie(drawn.nodes, drawn.edges, drawn.nodes_left_out, drawn.edges_left_out),
              std::make_tuple(std::size_t{GROUPS}, std::size_t{0}, std::size_t{GROUPS - 5000},
                              std::size_t{0}));
    const GraphText graph = read_graph_text(sink.text());
    EXPECT_EQ(graph.nodes.size(), 5000u);
    EXPECT_TRUE(graph.nodes.contains("from_8000003C_0000"));
    EXPECT_TRUE(graph.nodes.contains("from_8000003C_1387"));  // the 5,000th
    EXPECT_FALSE(graph.nodes.contains("from_8000003C_1388"));
    EXPECT_EQ(graph.comments,
              std::vector<std::string>{"// left out: 195000 of 200000 nodes and 0 of 0 edges, to "
                                       "draw at most 5000 nodes and 5000 edges"});
}

}  // namespace
}  // namespace marrowvale_formats
