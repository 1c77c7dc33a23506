// SPDX-License-Identifier: MIT
#pragma once

#include <motion_table_report/header.hpp>
#include <motion_table_report/line_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace motion_table_inspect {

using marrowvale_dat::file_type::motion_table::MotionTable;

using motion_table_report::HUMAN_MOTION_TABLE_ID;
inline constexpr std::string_view SKIP_LINE =
    "[inspect_human_motion_table] SKIP — no client_portal.dat available";

// The discovered archive when there is one, else `fallback` when something exists there.
std::optional<std::filesystem::path> locate_archive(
    std::optional<std::filesystem::path> discovered, const std::filesystem::path& fallback);

// Opens the archive and parses its table 0x09000001; on failure, the case's failure message.
std::expected<MotionTable, std::string> load_human_motion_table(
    const std::filesystem::path& archive);

// The case with its inputs given: writes the skip line or the report to `sink`, and fails the
// running case through the harness when the archive or the table cannot be read.
void inspect_motion_table(std::optional<std::filesystem::path> discovered,
                          const std::filesystem::path& fallback,
                          motion_table_report::LineSink& sink);

// The case itself: the archive found as the library searches, else the fallback fixed at build
// time, and its report on the case's standard error. The program registers it with the line of
// this declaration, the constant below it.
void inspect_human_motion_table_0x09000001();
inline constexpr std::uint32_t INSPECT_HUMAN_MOTION_TABLE_LINE = __LINE__ - 1;

}  // namespace motion_table_inspect
