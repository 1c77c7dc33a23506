// SPDX-License-Identifier: MIT
#include <motion_table_report/style_defaults.hpp>

#include <motion_table_report/labels.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace motion_table_report {

// Writes the style defaults in ascending style order and counts the cycles of each stance. The
// styles are copied out and sorted first, then each default is looked up again in the table.
// `build_cycles_by_stance` supplies the groups that `write_stance_census` prints, and they point
// into the table.
void write_style_defaults(const MotionTable& table, LineSink& sink) {
    sink.line(FMT_COMPILE("STYLE DEFAULTS — every stance's default substate (post-equip pose):"));
    std::vector<std::uint32_t> styles;
    styles.reserve(table.style_defaults.size());
    for (const auto& [style, substate] : table.style_defaults) styles.push_back(style);
    std::sort(styles.begin(), styles.end());
    for (const std::uint32_t style : styles) {
        sink.line(FMT_COMPILE("  {}  →  {}"), command_label(style),
                  command_label(table.style_defaults.at(style)));
    }
    sink.line(FMT_COMPILE(""));
}

StanceGroups build_cycles_by_stance(const MotionTable& table) {
    StanceGroups cycles_by_stance = group_by_stance(table.cycles);
    // Indexing is done for its side effect: a style without cycles gets an empty group, so the
    // census counts it with 0 entries. Existing groups stay as they are.
    for (const auto& [style, substate] : table.style_defaults) cycles_by_stance[style];
    return cycles_by_stance;
}

void write_stance_census(const StanceGroups& cycles_by_stance, LineSink& sink) {
    sink.line(FMT_COMPILE("STANCES present in cycles + style_defaults: {} distinct"),
              cycles_by_stance.size());
    for (const auto& [stance, entries] : cycles_by_stance) {
        sink.line(FMT_COMPILE("  {} — {} cycle entries"), command_label(stance), entries.size());
    }
    sink.line(FMT_COMPILE(""));
}

}  // namespace motion_table_report
