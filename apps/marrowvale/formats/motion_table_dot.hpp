#pragma once

#include <motion_table_report/line_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

namespace marrowvale_tool {

// The table's transitions as a Graphviz digraph.
void write_motion_table_dot(const marrowvale_dat::file_type::motion_table::MotionTable& table,
                            motion_table_report::LineSink& sink);

}  // namespace marrowvale_tool
