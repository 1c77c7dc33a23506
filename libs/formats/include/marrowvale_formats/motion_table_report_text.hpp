// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_formats/export.hpp>
#include <marrowvale_formats/text_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <cstdint>
#include <string>

namespace marrowvale_formats {

// The inspection report of the table read from file `file_id`: rule line, header, every section,
// rule line. The header names the human character when `file_id` is that character's table
// (0x09000001), and gives only the id otherwise.
MARROWVALE_FORMATS_EXPORT void write_motion_table_report(
    const marrowvale_dat::file_type::motion_table::MotionTable& table, std::uint32_t file_id,
    TextSink& sink);

// The same report as one string.
MARROWVALE_FORMATS_EXPORT std::string motion_table_report_text(
    const marrowvale_dat::file_type::motion_table::MotionTable& table, std::uint32_t file_id);

}  // namespace marrowvale_formats
