// SPDX-License-Identifier: MIT
#pragma once

#include <motion_table_report/labels.hpp>
#include <motion_table_report/line_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace motion_table_report {

using marrowvale_dat::file_type::motion_table::MotionTable;

// The most rows printed for one group; the rest are only counted.
inline constexpr std::size_t SWING_ROW_CAP = 50;

// A link whose destination names a swing or a magic gesture, with its first animation (zeros when
// the record has none). A copy: nothing refers back into the table.
struct SwingLink {
    std::uint32_t stance;
    std::uint32_t from_substate;
    std::uint32_t to_command;
    MotionCommandClass command_class;
    std::uint32_t anim_id;
    std::int32_t start_frame;
    std::int32_t end_frame;
    float fps;
    std::size_t anim_count;
};

// The selected links, in the maps' own order. A destination's low 16 bits are tried as a swing
// (class byte 0x10000000) first, then as a magic gesture (class byte 0x40000000).
std::vector<SwingLink> collect_swing_links(const MotionTable& table);

// (stance, class) ascending to the group's links, in the order of the list they point into.
using SwingGroups =
    std::map<std::pair<std::uint32_t, MotionCommandClass>, std::vector<const SwingLink*>>;

SwingGroups group_swing_links(const std::vector<SwingLink>& swing_links);

// The name of 0x41000000 | substate, else of 0x40000000 | substate, else "?".
std::string_view from_name(std::uint32_t from_substate);

// The total, then every group's header and at most SWING_ROW_CAP of its rows, then an empty line.
void write_swing_links(const std::vector<SwingLink>& swing_links, LineSink& sink);

}  // namespace motion_table_report
