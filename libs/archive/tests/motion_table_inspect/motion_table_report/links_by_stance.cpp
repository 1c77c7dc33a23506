// SPDX-License-Identifier: MIT
#include <motion_table_report/links_by_stance.hpp>

#include <motion_table_report/labels.hpp>

namespace motion_table_report {

LinksByStance build_links_by_stance(const MotionTable& table) {
    LinksByStance links_by_stance;
    for (const auto& [key, destinations] : table.links) {
        // Outer keys that differ only in their substate share a stance, so their counts add up:
        // 0x00120003 with 4 destinations and 0x00120005 with 2 give 6. A new stance starts at 0.
        links_by_stance[stance_of_key(key)] += destinations.size();
    }
    return links_by_stance;
}

void write_links_by_stance(const LinksByStance& links_by_stance, LineSink& sink) {
    sink.line(FMT_COMPILE("LINKS BY STANCE — outgoing transition count per stance:"));
    for (const auto& [stance, count] : links_by_stance) {
        // Stances with a count of 0 are printed too.
        sink.line(FMT_COMPILE("  {} — {} link destinations"), command_label(stance), count);
    }
    sink.line(FMT_COMPILE(""));
}

}  // namespace motion_table_report
