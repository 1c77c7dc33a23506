#pragma once

#include <motion_table_report/line_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

namespace motion_table_report {

using marrowvale_dat::file_type::motion_table::MotionTable;

// 68 "=" characters: the first and the last line of the report.
void write_rule_line(LineSink& sink);

// The table's id and default style, the entry counts of its four maps, and an empty line.
void write_header(const MotionTable& table, LineSink& sink);

}  // namespace motion_table_report
