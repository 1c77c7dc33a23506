// SPDX-License-Identifier: MIT
#pragma once

#include <motion_table_report/line_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

namespace motion_table_report {

using marrowvale_dat::file_type::motion_table::MotionTable;

// How many cycle and modifier records carry CLEAR_MODIFIERS, of how many. Links are not counted.
void write_modifier_flag_census(const MotionTable& table, LineSink& sink);

}  // namespace motion_table_report
