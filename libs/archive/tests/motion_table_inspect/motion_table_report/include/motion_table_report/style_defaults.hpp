// SPDX-License-Identifier: MIT
#pragma once

#include <motion_table_report/line_sink.hpp>
#include <motion_table_report/stance_groups.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

namespace motion_table_report {

using marrowvale_dat::file_type::motion_table::MotionTable;

// Every style default, by style id: "  {label}  →  {label}", then an empty line.
void write_style_defaults(const MotionTable& table, LineSink& sink);

// The cycles by stance, plus an empty list for every style_defaults key (taken whole, as a
// stance id) that no cycle names.
StanceGroups build_cycles_by_stance(const MotionTable& table);

// The number of stances in `cycles_by_stance` and each one's count of cycles, then an empty line.
void write_stance_census(const StanceGroups& cycles_by_stance, LineSink& sink);

}  // namespace motion_table_report
