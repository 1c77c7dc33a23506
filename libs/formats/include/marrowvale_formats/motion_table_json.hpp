// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_formats/export.hpp>
#include <marrowvale_formats/text_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <string>

namespace marrowvale_formats {

// The whole table as one JSON object, written to `out` as it goes:
//
//   {"id": X, "default_style": X, "default_style_name": S,
//    "style_defaults": [{"style": X, "style_name": S, "substate": X, "substate_name": S}, ...],
//                                                                      ascending style
//    "cycles":    [{K, "motion": M}, ...],                             ascending key
//    "modifiers": [{K, "motion": M}, ...],                             ascending key
//    "links":     [{K, "motions": [{D, "motion": M}, ...]}, ...]
//                                                       ascending outer key, then inner key
//   K = "key": X, "stance": X, "stance_name": S, "substate": X, "substate_name": S
//   D = "key": X, "substate": X, "substate_name": S
//   M = {"bitfield": N, "flags": N,
//        "anims": [{"anim_id": X, "start_frame": N, "end_frame": N, "fps": F}, ...],
//        "velocity": null or {"x": F, "y": F, "z": F}, "omega": null or {"x": F, "y": F, "z": F}}
//
// X is an id as a string, "0x8000003D"; S its name in the command vocabulary, or null. A key's
// substate is resolved as the report resolves it, by the cycle order for cycles and links and
// the modifier order for modifiers (see JsonKey); an unresolved one is the low half alone,
// "0x0003", with a null name. N is an integer as stored (frames signed); F is a float as
// JsonFloat writes it. One line per style default, cycle, modifier and link record, so the text
// stays valid and readable at any size.
MARROWVALE_FORMATS_EXPORT void write_motion_table_json(
    const marrowvale_dat::file_type::motion_table::MotionTable& table, TextSink& out);

// The same JSON as one string.
MARROWVALE_FORMATS_EXPORT std::string motion_table_json(
    const marrowvale_dat::file_type::motion_table::MotionTable& table);

}  // namespace marrowvale_formats
