// SPDX-License-Identifier: MIT
#include <motion_table_report/report.hpp>

#include <motion_table_report/attack_rollup.hpp>
#include <motion_table_report/header.hpp>
#include <motion_table_report/links_by_stance.hpp>
#include <motion_table_report/modifier_flag_census.hpp>
#include <motion_table_report/stance_listings.hpp>
#include <motion_table_report/style_defaults.hpp>
#include <motion_table_report/swing_links.hpp>

#include <utility>

namespace motion_table_report {

// Sections are written one after another into the same sink, so the order of the calls is the
// order of the report. Each grouping is built from the table just before it is written, and the
// table itself is not changed.
void write_report(const MotionTable& table, LineSink& sink, TableOwner owner) {
    write_rule_line(sink);
    write_header(table, sink, owner);
    write_style_defaults(table, sink);
    StanceGroups cycles_by_stance = build_cycles_by_stance(table);
    write_stance_census(cycles_by_stance, sink);
    // The census has to come first, since the groups are moved away here and must not be read
    // afterwards.
    write_per_stance_cycles(std::move(cycles_by_stance), sink);
    write_modifiers_per_stance(build_modifiers_by_stance(table), sink);
    write_attack_rollup(build_attack_rollup(table), sink);
    write_links_by_stance(build_links_by_stance(table), sink);
    write_swing_links(collect_swing_links(table), sink);
    write_modifier_flag_census(table, sink);
    write_rule_line(sink);
    // Hands on the last lines, which may not have filled a chunk.
    sink.flush();
}

}  // namespace motion_table_report
