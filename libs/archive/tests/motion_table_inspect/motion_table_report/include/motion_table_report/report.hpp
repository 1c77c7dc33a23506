// SPDX-License-Identifier: MIT
#pragma once

#include <motion_table_report/header.hpp>
#include <motion_table_report/line_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

namespace motion_table_report {

using marrowvale_dat::file_type::motion_table::MotionTable;

// The whole inspection report of `table`: rule line, header, every section, rule line. The sink
// is flushed at the end. `owner` decides whether the header names the human character.
void write_report(const MotionTable& table, LineSink& sink,
                  TableOwner owner = TableOwner::HumanCharacter);

}  // namespace motion_table_report
