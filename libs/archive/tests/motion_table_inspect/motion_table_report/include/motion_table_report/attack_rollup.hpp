// SPDX-License-Identifier: MIT
#pragma once

#include <motion_table_report/labels.hpp>
#include <motion_table_report/line_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <cstdint>
#include <map>
#include <set>

namespace motion_table_report {

using marrowvale_dat::file_type::motion_table::MotionTable;

// Swing class to swing command id to the stances whose modifiers hold it, all ascending.
using AttackRollup = std::map<MotionCommandClass, std::map<std::uint32_t, std::set<std::uint32_t>>>;

// The modifiers whose substate, under class byte 0x10000000 alone, names a swing.
AttackRollup build_attack_rollup(const MotionTable& table);

// Per swing class (AttackHigh, AttackMedium, AttackLow), its commands and their stances, then an
// empty line.
void write_attack_rollup(const AttackRollup& rollup, LineSink& sink);

}  // namespace motion_table_report
