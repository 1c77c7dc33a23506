// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <cstdint>
#include <map>
#include <vector>

namespace motion_table_report {

using marrowvale_dat::file_type::motion_table::MotionData;
using marrowvale_dat::file_type::motion_table::MotionDataMap;

// One record of cycles or modifiers under its stance. The record stays in the table.
struct StanceEntry {
    std::uint32_t substate;
    const MotionData* record;
};

// Stance id (ascending) to its entries, in the map's own order until a listing sorts them.
using StanceGroups = std::map<std::uint32_t, std::vector<StanceEntry>>;

// Every entry of `records` under the stance of its key.
StanceGroups group_by_stance(const MotionDataMap& records);

}  // namespace motion_table_report
