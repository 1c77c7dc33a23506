// SPDX-License-Identifier: MIT
#include <motion_table_report/stance_listings.hpp>

#include <motion_table_report/fixed_point.hpp>
#include <motion_table_report/labels.hpp>

#include <algorithm>
#include <string_view>
#include <utility>

namespace motion_table_report {

namespace {

using common::motion_command_names::debug_name;

// `noun` names the records in the stance header: "cycles" or "modifiers". `groups` is taken by
// value because each stance's entries are sorted in place.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void write_listing(StanceGroups groups, SubstateOrder order, std::string_view noun,
                   LineSink& sink) {
    // Each group is printed as a header, one row per entry and a closing blank line.
    for (auto& [stance, entries] : groups) {
        // A stance known only from its style default has nothing to list.
        if (entries.empty()) continue;
        // Orders the rows by substate alone, so the listing does not depend on the order in which
        // the groups were filled.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const StanceEntry& a, const StanceEntry& b) {
                             return a.substate < b.substate;
                         });
        sink.line(FMT_COMPILE("  Stance {} ({} {}):"), display_name(stance), entries.size(), noun);
        for (const StanceEntry& entry : entries) {
            // `raw_key` rebuilds the record's original key from its two halves: stance 0x8000003D
            // with substate 0x0003 gives 0x003D0003 again. It is needed because the entry keeps
            // only the substate, while the text for an unresolved cycle quotes the whole key.
            const ResolvedSubstate resolved =
                resolve_substate(entry.substate, raw_key(stance, entry.substate), order);
            // Modifier rows also describe the first animation; cycle rows give only the animation
            // count.
            const EntrySuffix suffix{entry.record, order == SubstateOrder::Modifier};
            sink.line(FMT_COMPILE("    [{}] {}{}"),
                      debug_name(resolved.command_class), resolved.text, suffix);
        }
        sink.line(FMT_COMPILE(""));
    }
}

}  // namespace

// The groups are moved on to `write_listing`, which sorts them, so a caller that still needs its
// own groups passes a copy.
void write_per_stance_cycles(StanceGroups cycles_by_stance, LineSink& sink) {
    sink.line(FMT_COMPILE("PER-STANCE CYCLES (sorted by substate; classified):"));
    write_listing(std::move(cycles_by_stance), SubstateOrder::Cycle, "cycles", sink);
}

// The entries point into `table.modifiers`, so the table must outlive the groups. Style defaults
// add no groups here, unlike in `build_cycles_by_stance`.
StanceGroups build_modifiers_by_stance(const MotionTable& table) {
    return group_by_stance(table.modifiers);
}

void write_modifiers_per_stance(StanceGroups modifiers_by_stance, LineSink& sink) {
    sink.line(FMT_COMPILE("MODIFIERS PER STANCE (sorted by substate; classified):"));
    write_listing(std::move(modifiers_by_stance), SubstateOrder::Modifier, "modifiers", sink);
}

}  // namespace motion_table_report

// Writes only the parts the record has, each with its own leading space, so a record with none of
// them leaves the row unchanged. The record pointer is dereferenced without a check and must not
// be null.
fmt::format_context::iterator fmt::formatter<motion_table_report::EntrySuffix>::format(
    const motion_table_report::EntrySuffix& suffix, fmt::format_context& context) const {
    using motion_table_report::fixed1;
    using motion_table_report::fixed2;
    const auto& record = *suffix.record;
    auto out = context.out();
    if (!record.anims.empty()) {
        out = fmt::format_to(out, FMT_COMPILE(" anims={}"), record.anims.size());
        // `front()` needs the non-empty check around it.
        if (suffix.with_first_anim) {
            const auto& first = record.anims.front();
            out = fmt::format_to(out, FMT_COMPILE(" anim0=(id=0x{:08X} {}..{} @{}fps)"),
                                 first.anim_id,
                                 first.start_frame, first.end_frame, fixed1(first.fps));
        }
    }
    // Tests presence, not value: a stored velocity of zero is still printed, as
    // vel=(0.00,0.00,0.00).
    if (record.velocity) {
        const auto& v = *record.velocity;
        out = fmt::format_to(out, FMT_COMPILE(" vel=({},{},{})"),
                             fixed2(v.x), fixed2(v.y), fixed2(v.z));
    }
    if (record.omega) {
        const auto& w = *record.omega;
        out = fmt::format_to(out, FMT_COMPILE(" omega=({},{},{})"),
                             fixed2(w.x), fixed2(w.y), fixed2(w.z));
    }
    if ((record.bitfield & marrowvale_dat::file_type::motion_table::CLEAR_MODIFIERS) != 0) {
        out = fmt::format_to(out, FMT_COMPILE(" CLEAR_MODIFIERS"));
    }
    return out;
}
