#pragma once

#include <motion_table_report/line_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

namespace marrowvale_tool {

// The whole parsed table as one JSON document.
void write_motion_table_json(const marrowvale_dat::file_type::motion_table::MotionTable& table,
                             motion_table_report::LineSink& sink);

}  // namespace marrowvale_tool
