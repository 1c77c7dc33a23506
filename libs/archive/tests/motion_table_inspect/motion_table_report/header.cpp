#include <motion_table_report/header.hpp>

#include <motion_table_report/labels.hpp>

namespace motion_table_report {

void write_rule_line(LineSink& sink) {
    sink.line("====================================================================");
}

void write_header(const MotionTable& table, LineSink& sink) {
    sink.line("Motion table 0x{:08X} (human character) — default_style 0x{:08X} ({})", table.id,
              table.default_style, display_name(table.default_style));
    sink.line("  style_defaults: {} entries", table.style_defaults.size());
    sink.line("  cycles:         {} entries", table.cycles.size());
    sink.line("  modifiers:      {} entries", table.modifiers.size());
    sink.line("  links:          {} outer groups", table.links.size());
    sink.line("");
}

}  // namespace motion_table_report
