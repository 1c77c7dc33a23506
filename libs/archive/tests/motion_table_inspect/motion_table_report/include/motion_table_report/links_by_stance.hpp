// SPDX-License-Identifier: MIT
#pragma once

#include <motion_table_report/line_sink.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <cstddef>
#include <cstdint>
#include <map>

namespace motion_table_report {

using marrowvale_dat::file_type::motion_table::MotionTable;

// Stance id (ascending) to the number of link destinations stored under it.
using LinksByStance = std::map<std::uint32_t, std::size_t>;

// Every outer key counts, an empty inner map included (it adds 0).
LinksByStance build_links_by_stance(const MotionTable& table);

// Each stance with its count of link destinations, then an empty line.
void write_links_by_stance(const LinksByStance& links_by_stance, LineSink& sink);

}  // namespace motion_table_report
