// SPDX-License-Identifier: MIT
#include <motion_table_report/stance_groups.hpp>

#include <motion_table_report/labels.hpp>

namespace motion_table_report {

// Splits each record's key into stance and substate and files the entry under its stance, pointing
// into `records`, which must outlive the result.
StanceGroups group_by_stance(const MotionDataMap& records) {
    StanceGroups groups;
    for (const auto& [key, record] : records) {
        groups[stance_of_key(key)].push_back({substate_of_key(key), &record});
    }
    return groups;
}

}  // namespace motion_table_report
