// SPDX-License-Identifier: MIT
#pragma once

#include <motion_table_report/line_sink.hpp>
#include <motion_table_report/stance_groups.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <fmt/format.h>

namespace motion_table_report {

using marrowvale_dat::file_type::motion_table::MotionTable;

// The summary after an entry line: " anims=N", for modifiers " anim0=(...)" of the first
// animation, " vel=(x,y,z)" and " omega=(x,y,z)" when present, " CLEAR_MODIFIERS" for bit 0 of the
// bitfield. Empty when none applies.
struct EntrySuffix {
    const MotionData* record;
    bool with_first_anim;
};

// Every stance with cycles, its cycles sorted by substate and resolved in the cycle order.
void write_per_stance_cycles(StanceGroups cycles_by_stance, LineSink& sink);

StanceGroups build_modifiers_by_stance(const MotionTable& table);

// Every stance with modifiers, its modifiers sorted by substate and resolved in the modifier order.
void write_modifiers_per_stance(StanceGroups modifiers_by_stance, LineSink& sink);

}  // namespace motion_table_report

template <>
struct fmt::formatter<motion_table_report::EntrySuffix> {
    constexpr auto parse(fmt::format_parse_context& context) { return context.begin(); }

    fmt::format_context::iterator format(const motion_table_report::EntrySuffix& suffix,
                                         fmt::format_context& context) const;
};
