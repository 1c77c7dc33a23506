// SPDX-License-Identifier: MIT
#pragma once

#include <motion_table_report/line_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <cstdint>

namespace motion_table_report {

using marrowvale_dat::file_type::motion_table::MotionTable;

// 68 "=" characters: the first and the last line of the report.
void write_rule_line(LineSink& sink);

// Whose table a report describes: the human character's table carries that name in its header
// line, any other table only its id.
enum class TableOwner : std::uint8_t { HumanCharacter, Unnamed };

// The human character's motion table, the table the inspection reads.
inline constexpr std::uint32_t HUMAN_MOTION_TABLE_ID = 0x09000001;

// The table's id and default style, the entry counts of its four maps, and an empty line.
void write_header(const MotionTable& table, LineSink& sink,
                  TableOwner owner = TableOwner::HumanCharacter);

}  // namespace motion_table_report
