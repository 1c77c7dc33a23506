#pragma once

#include <motion_table_report/line_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

namespace marrowvale_tool {

// The whole table as one JSON object, written to `sink` line by line as it goes:
//
//   {"id": N, "default_style": N,
//    "style_defaults": [{"style": N, "substate": N}, ...],           ascending style
//    "cycles":    [{"key": N, "motion": M}, ...],                     ascending key
//    "modifiers": [{"key": N, "motion": M}, ...],                     ascending key
//    "links":     [{"key": N, "motions": [{"key": N, "motion": M}, ...]}, ...]}
//                                                       ascending outer key, then inner key
//   M = {"bitfield": N, "flags": N,
//        "anims": [{"anim_id": N, "start_frame": N, "end_frame": N, "fps": F}, ...],
//        "velocity": null or {"x": F, "y": F, "z": F}, "omega": null or {"x": F, "y": F, "z": F}}
//
// N is an integer as stored (frames signed); F is a float as JsonFloat writes it. One line per
// style default, cycle, modifier and link record, so the text stays valid and readable at any size.
void write_motion_table_json(const marrowvale_dat::file_type::motion_table::MotionTable& table,
                             motion_table_report::LineSink& sink);

}  // namespace marrowvale_tool
