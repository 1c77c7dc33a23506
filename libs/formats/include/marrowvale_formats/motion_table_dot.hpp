// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_formats/export.hpp>
#include <marrowvale_formats/text_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <cstddef>

namespace marrowvale_formats {

// How much of a table a graph draws. Graphviz lays out 5,000 nodes, or 5,000 edges in one
// stance, within half a minute; with hundreds of thousands it runs for minutes and may crash.
struct DotLimits {
    std::size_t nodes = 5000;
    std::size_t edges = 5000;
};

// What a graph holds and what it left out to stay within its limits.
struct DotCounts {
    std::size_t nodes = 0;
    std::size_t edges = 0;
    std::size_t nodes_left_out = 0;
    std::size_t edges_left_out = 0;

    bool cut() const { return nodes_left_out != 0 || edges_left_out != 0; }
};

// The table's transitions as a Graphviz digraph, written to `out`: one edge per link record
// (records without animations too), from the outer key's substate to the inner key's substate
// (its low 16 bits), labelled with the record's first animation id ("0x03000001", or "" when it
// has none).
//
// Each stance is a cluster laid out left to right with up to two nodes per substate: a box on the
// left for the transitions that leave it and an ellipse on the right for those that reach it, so
// the graph has no cycles and only two ranks of nodes. Graphviz lays that out in seconds for
// thousands of links; with one node per substate, where transitions run both ways, it takes
// minutes. Nodes show command names where the vocabulary has them, hex otherwise.
//
// The graph draws the first `limits.nodes` nodes (by stance, then sources before destinations,
// each ascending) and the first `limits.edges` edges between drawn nodes; when it leaves any out,
// a comment at its top says how many.
MARROWVALE_FORMATS_EXPORT DotCounts
write_motion_table_dot(const marrowvale_dat::file_type::motion_table::MotionTable& table,
                       TextSink& out, DotLimits limits = {});

}  // namespace marrowvale_formats
