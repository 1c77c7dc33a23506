// SPDX-License-Identifier: MIT
#include <motion_table_report/header.hpp>

#include <motion_table_report/labels.hpp>

namespace motion_table_report {

void write_rule_line(LineSink& sink) {
    sink.line(FMT_COMPILE("===================================================================="));
}

// The owner changes only the wording of the first line; the counts below are the same for both. A
// default style without a known name shows as "?" beside its id.
void write_header(const MotionTable& table, LineSink& sink, TableOwner owner) {
    if (owner == TableOwner::HumanCharacter) {
        sink.line(
            FMT_COMPILE("Motion table 0x{:08X} (human character) — default_style 0x{:08X} ({})"),
            table.id, table.default_style, display_name(table.default_style));
    } else {
        sink.line(FMT_COMPILE("Motion table 0x{:08X} — default_style 0x{:08X} ({})"), table.id,
                  table.default_style, display_name(table.default_style));
    }
    sink.line(FMT_COMPILE("  style_defaults: {} entries"), table.style_defaults.size());
    sink.line(FMT_COMPILE("  cycles:         {} entries"), table.cycles.size());
    sink.line(FMT_COMPILE("  modifiers:      {} entries"), table.modifiers.size());
    // Counts outer keys only. The destinations inside them are summed by write_links_by_stance, so
    // the two figures need not agree.
    sink.line(FMT_COMPILE("  links:          {} outer groups"), table.links.size());
    sink.line(FMT_COMPILE(""));
}

}  // namespace motion_table_report
