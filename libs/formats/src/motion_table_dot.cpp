// SPDX-License-Identifier: MIT
#include <marrowvale_formats/motion_table_dot.hpp>

#include <marrowvale_formats/dot_text.hpp>

#include "forwarding_sink.hpp"
#include "sorted_entries.hpp"

#include <motion_table_report/labels.hpp>

#include <fmt/compile.h>
#include <fmt/format.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace marrowvale_formats {

using marrowvale_dat::file_type::motion_table::MotionData;
using marrowvale_dat::file_type::motion_table::MotionDataMap;
using marrowvale_dat::file_type::motion_table::MotionTable;
using motion_table_report::LineSink;
using motion_table_report::stance_of_key;
using motion_table_report::substate_of_key;

namespace {

// Only the low half of an inner key names the substate a transition reaches.
constexpr std::uint32_t destination_of_key(std::uint32_t key) { return key & 0xFFFF; }

// The substates of one stance that transitions leave and reach, each a node of its own.
struct StanceNodes {
    // Being sets, these keep each substate once and in ascending order, which is also the order of
    // drawing. A substate that is both left and reached stands in both sets and gets two nodes.
    std::set<std::uint32_t> sources;
    std::set<std::uint32_t> destinations;
};

using LinkGroups = std::vector<std::pair<std::uint32_t, const MotionDataMap*>>;
using NodesByStance = std::map<std::uint32_t, StanceNodes>;

// By stance, ascending. A group without records still shows its source.
NodesByStance gather_nodes(const LinkGroups& groups) {
    NodesByStance nodes;
    for (const auto& [key, motions] : groups) {
        StanceNodes& stance = nodes[stance_of_key(key)];
        stance.sources.insert(substate_of_key(key));
        for (const auto& [inner_key, data] : *motions) {
            // Inner keys that differ only in the upper half share one node: 0x00000005 and
            // 0x00010005 both reach 0x0005. They remain separate transitions, so several edges can
            // join the same two nodes.
            stance.destinations.insert(destination_of_key(inner_key));
        }
    }
    return nodes;
}

// Adds both sets without merging them, to match the two nodes drawn for a substate that is both
// source and destination.
std::size_t node_count(const NodesByStance& nodes) {
    std::size_t count = 0;
    for (const auto& [stance, substates] : nodes) {
        count += substates.sources.size() + substates.destinations.size();
    }
    return count;
}

// The first `limit` nodes in the order the graph writes them; stances left without any are gone.
NodesByStance first_nodes(NodesByStance nodes, std::size_t limit) {
    // `limit` is captured by reference and acts as one budget for all stances. Each call drops the
    // highest substates that do not fit, then takes what it kept off the budget. With a limit of
    // 3, a stance of 2 sources and 4 destinations keeps both sources and 1 destination, and later
    // stances keep nothing.
    auto keep_first = [&limit](std::set<std::uint32_t>& substates) {
        while (substates.size() > limit) substates.erase(std::prev(substates.end()));
        // Cannot wrap below zero, since the loop above leaves at most `limit` elements.
        limit -= substates.size();
    };
    for (auto stance = nodes.begin(); stance != nodes.end();) {
        keep_first(stance->second.sources);
        keep_first(stance->second.destinations);
        const bool empty = stance->second.sources.empty() && stance->second.destinations.empty();
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        // Dropping the stance here also keeps an empty cluster out of the graph.
        stance = empty ? nodes.erase(stance) : std::next(stance);
    }
    return nodes;
}

// One transition of the graph, with its label: the first animation's id, or none.
struct Edge {
    // One stance serves both ends, so an edge does not leave its cluster.
    std::uint32_t stance;
    std::uint32_t source;
    std::uint32_t destination;
    // Borrowed from the table's records, so an edge is only usable while the table is alive.
    const MotionData* data;
};

// The first `limit` transitions between drawn nodes, by outer key, then inner key; `total` is
// given the count of every transition, drawn or not.
std::vector<Edge> drawn_edges(const LinkGroups& groups, const NodesByStance& drawn,
                              std::size_t limit, std::size_t& total) {
    std::vector<Edge> edges;
    total = 0;
    for (const auto& [key, motions] : groups) {
        total += motions->size();
        // Goes on instead of stopping, because the remaining groups still have to be added to
        // `total`.
        if (edges.size() == limit) continue;
        const auto stance = drawn.find(stance_of_key(key));
        // If the source was cut, none of the group's transitions has a node to start from.
        if (stance == drawn.end() || !stance->second.sources.contains(substate_of_key(key)))
            continue;
        for (const auto& [inner_key, data] : sorted_entries<MotionData>(*motions)) {
            if (edges.size() == limit) break;
            // Graphviz creates any node that an edge mentions, so an edge to a cut destination
            // would bring it back as an unlabelled extra.
            if (!stance->second.destinations.contains(destination_of_key(inner_key))) continue;
            edges.push_back(
                {stance->first, substate_of_key(key), destination_of_key(inner_key), data});
        }
    }
    return edges;
}

void write_cluster(std::uint32_t stance, const StanceNodes& nodes, LineSink& sink) {
    // Graphviz frames a subgraph as a group when its name begins with "cluster".
    sink.line(FMT_COMPILE("  subgraph cluster_{:08X} {{"), stance);
    sink.line(FMT_COMPILE("    label={};"), dot_quoted(stance_text(stance)));
    // This default applies to the nodes declared after it, so the sources become boxes and the
    // destinations, declared after the second default, ellipses.
    sink.line(FMT_COMPILE("    node [shape=box];"));
    for (const std::uint32_t substate : nodes.sources) {
        // Prefix and stance are part of the node's id, since DOT ids are shared by the whole
        // graph: the same substate in two stances, or on both sides of one, must not merge into
        // one node.
        sink.line(FMT_COMPILE("    from_{:08X}_{:04X} [label={}];"), stance, substate,
                  dot_quoted(substate_text(substate)));
    }
    sink.line(FMT_COMPILE("    node [shape=ellipse];"));
    for (const std::uint32_t substate : nodes.destinations) {
        sink.line(FMT_COMPILE("    to_{:08X}_{:04X} [label={}];"), stance, substate,
                  dot_quoted(substate_text(substate)));
    }
    sink.line(FMT_COMPILE("  }}"));
}

// The ids must be formatted exactly as in write_cluster, or the edge would create new nodes
// instead of joining the declared ones.
void write_edge(const Edge& edge, LineSink& sink) {
    // Guards the call of front() below, which needs at least one animation.
    if (edge.data->anims.empty()) {
        sink.line(FMT_COMPILE("  from_{:08X}_{:04X} -> to_{:08X}_{:04X} [label=\"\"];"),
                  edge.stance, edge.source, edge.stance, edge.destination);
    } else {
        sink.line(FMT_COMPILE("  from_{:08X}_{:04X} -> to_{:08X}_{:04X} [label=\"0x{:08X}\"];"),
                  edge.stance, edge.source, edge.stance, edge.destination,
                  edge.data->anims.front().anim_id);
    }
}

}  // namespace

// Chooses all nodes and edges before writing anything, because the note on what was left out
// stands near the top of the graph. The returned totals cover the whole table, not just what was
// drawn.
DotCounts write_motion_table_dot(const MotionTable& table, TextSink& out, DotLimits limits) {
    const LinkGroups groups = sorted_entries<MotionDataMap>(table.links);
    const NodesByStance all_nodes = gather_nodes(groups);
    const std::size_t total_nodes = node_count(all_nodes);
    const NodesByStance nodes = first_nodes(all_nodes, limits.nodes);
    std::size_t total_edges = 0;
    // Picked after the nodes are cut, so edges_left_out counts transitions lost with their nodes
    // as well as those beyond the edge limit.
    const std::vector<Edge> edges = drawn_edges(groups, nodes, limits.edges, total_edges);
    const DotCounts counts{.nodes = total_nodes,
                           .edges = total_edges,
                           .nodes_left_out = total_nodes - node_count(nodes),
                           .edges_left_out = total_edges - edges.size()};

    ForwardingSink sink(out);
    sink.line(FMT_COMPILE("digraph motion_table {{"));
    // The note is a DOT comment, so it tells a reader of the text about the cut without changing
    // the drawing.
    if (counts.cut()) {
        sink.line(FMT_COMPILE("  // left out: {} of {} nodes and {} of {} edges, to draw at most "
                              "{} nodes and {} edges"),
                  counts.nodes_left_out, counts.nodes, counts.edges_left_out, counts.edges,
                  limits.nodes, limits.edges);
    }
    sink.line(FMT_COMPILE("  label=\"motion table 0x{:08X}: transitions by stance\";"), table.id);
    sink.line(FMT_COMPILE("  labelloc=t;"));
    sink.line(FMT_COMPILE("  rankdir=LR;"));
    sink.line(FMT_COMPILE("  edge [fontsize=10];"));
    // Clusters go first, so that each node is declared with its shape and label before an edge
    // mentions it.
    for (const auto& [stance, stance_nodes] : nodes) write_cluster(stance, stance_nodes, sink);
    for (const Edge& edge : edges) write_edge(edge, sink);
    sink.line(FMT_COMPILE("}}"));
    // The sink gathers lines into chunks; this hands on the last, partly filled one.
    sink.flush();
    return counts;
}

}  // namespace marrowvale_formats
