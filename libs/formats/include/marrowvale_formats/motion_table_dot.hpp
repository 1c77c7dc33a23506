// SPDX-License-Identifier: MIT
#pragma once

#include <motion_table_report/line_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

namespace marrowvale_formats {

// The table's transitions as a Graphviz digraph, written to `sink` line by line: one edge per
// link record (records without animations too), from the outer key's substate to the inner
// key's substate (its low 16 bits), labelled with the record's first animation id ("0x03000001",
// or "" when it has none).
//
// Each stance is a cluster laid out left to right with up to two nodes per substate: a box on the
// left for the transitions that leave it and an ellipse on the right for those that reach it, so
// the graph has no cycles and only two ranks of nodes. Graphviz lays that out in seconds for
// thousands of links; with one node per substate, where transitions run both ways, it takes
// minutes. Nodes show command names where the vocabulary has them, hex otherwise.
void write_motion_table_dot(const marrowvale_dat::file_type::motion_table::MotionTable& table,
                            motion_table_report::LineSink& sink);

}  // namespace marrowvale_formats
