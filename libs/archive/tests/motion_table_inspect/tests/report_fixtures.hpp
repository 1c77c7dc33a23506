// SPDX-License-Identifier: MIT
#pragma once

// Small tables built in the test, and the texts the report is expected to make of them.

#include <motion_table_report/line_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace motion_table_report::testing {

using marrowvale_dat::file_type::motion_table::AnimEntry;
using marrowvale_dat::file_type::motion_table::MotionData;
using marrowvale_dat::file_type::motion_table::MotionDataMap;
using marrowvale_dat::file_type::motion_table::MotionTable;
using marrowvale_dat::file_type::motion_table::Vector3;

// A record with `anim_count` animations, the first being `first` and the rest zeros.
inline MotionData record_with_anims(std::size_t anim_count, AnimEntry first = {}) {
    MotionData record;
    record.anims.resize(anim_count);
    if (anim_count > 0) record.anims.front() = first;
    return record;
}

inline MotionData record_with_bitfield(std::uint8_t bitfield) {
    MotionData record;
    record.bitfield = bitfield;
    return record;
}

// What a section writes, run against a string sink.
template <class Write>
std::string render(Write&& write) {
    StringSink sink;
    std::forward<Write>(write)(sink);
    return sink.text();
}

// A name padded to `width` with spaces on the right; never cut.
inline std::string pad_right(std::string_view text, std::size_t width) {
    std::string padded(text);
    if (padded.size() < width) padded.append(width - padded.size(), ' ');
    return padded;
}

// The label the report gives a command: its name padded to 32, a space and the id in hex, where
// `hex` is written by the test itself ("0x8000003C").
inline std::string label(std::string_view name, std::string_view hex) {
    return pad_right(name, 32) + " " + std::string(hex);
}

}  // namespace motion_table_report::testing
