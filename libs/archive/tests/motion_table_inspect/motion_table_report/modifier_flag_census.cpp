// SPDX-License-Identifier: MIT
#include <motion_table_report/modifier_flag_census.hpp>

#include <cstddef>

namespace motion_table_report {

namespace {

using marrowvale_dat::file_type::motion_table::CLEAR_MODIFIERS;
using marrowvale_dat::file_type::motion_table::MotionDataMap;

// Masks out the one flag, so a record counts whatever its other bits are; the map key plays no
// part.
std::size_t count_clear_modifiers(const MotionDataMap& records) {
    std::size_t set = 0;
    for (const auto& [key, record] : records) {
        if ((record.bitfield & CLEAR_MODIFIERS) != 0) ++set;
    }
    return set;
}

}  // namespace

// The count and the total cover the same two maps, so the first never exceeds the second. The
// result is printed as a plain pair, not a ratio, so a table without records gives 0/0.
void write_modifier_flag_census(const MotionTable& table, LineSink& sink) {
    const std::size_t set = count_clear_modifiers(table.cycles) +
                            count_clear_modifiers(table.modifiers);
    const std::size_t total = table.cycles.size() + table.modifiers.size();
    sink.line(FMT_COMPILE("CLEAR_MODIFIERS flag (bitfield bit 0): {}/{} MotionData entries set"),
              set, total);
}

}  // namespace motion_table_report
