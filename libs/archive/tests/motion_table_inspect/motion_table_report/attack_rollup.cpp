// SPDX-License-Identifier: MIT
#include <motion_table_report/attack_rollup.hpp>

#include <array>
#include <string_view>

namespace motion_table_report {

namespace {

using common::motion_command_names::debug_name;
using common::motion_command_names::motion_command_class;

// Print order of the classes: write_attack_rollup walks this list instead of the map, so the
// output does not depend on the enumerators' values.
constexpr std::array<MotionCommandClass, 3> SWING_CLASSES = {
    MotionCommandClass::AttackHigh, MotionCommandClass::AttackMedium,
    MotionCommandClass::AttackLow};

// The display names of a set of stances, joined by ", ".
struct StanceNames {
    const std::set<std::uint32_t>* stances;
};

}  // namespace

}  // namespace motion_table_report

// The specialisation has to stand outside motion_table_report and before write_attack_rollup
// formats a StanceNames, which is why that namespace is closed and reopened around it. StanceNames
// only points at its set, so the set must outlive the formatting call.
template <>
struct fmt::formatter<motion_table_report::StanceNames> {
    constexpr auto parse(fmt::format_parse_context& context) { return context.begin(); }

    auto format(const motion_table_report::StanceNames& names, fmt::format_context& context) const {
        auto out = context.out();
        // Starts empty and becomes ", " after the first name, so nothing leads or trails: two
        // stances give "A, B", and an empty set gives no text.
        std::string_view separator;
        for (const std::uint32_t stance : *names.stances) {
            out = fmt::format_to(out, FMT_COMPILE("{}{}"),
                                 separator, motion_table_report::display_name(stance));
            separator = ", ";
        }
        return out;
    }
};

namespace motion_table_report {

AttackRollup build_attack_rollup(const MotionTable& table) {
    AttackRollup rollup;
    for (const auto& [key, record] : table.modifiers) {
        // Key 0x00120034 has substate 0x0034 and so gives command 0x10000034; its upper half
        // 0x0012 goes into the stance id below.
        const std::uint32_t command = class_byte::ACTION | substate_of_key(key);
        const MotionCommandClass command_class = motion_command_class(command);
        if (!is_swing(command_class)) continue;
        // Indexing creates the class and command entries on first use, so a class is in the rollup
        // only if at least one modifier named a swing of it.
        rollup[command_class][command].insert(stance_of_key(key));
    }
    return rollup;
}

void write_attack_rollup(const AttackRollup& rollup, LineSink& sink) {
    sink.line(FMT_COMPILE("ATTACK ROLLUP — swing commands present in MODIFIERS:"));
    for (const MotionCommandClass command_class : SWING_CLASSES) {
        const auto found = rollup.find(command_class);
        // A class without commands is left out of the report entirely, with no zero line.
        if (found == rollup.end() || found->second.empty()) continue;
        const auto& commands = found->second;
        // A stance counts once for each command it holds: two commands found in 3 and 2 stances
        // give 5 pairs, even if the stances overlap.
        std::size_t stance_pairs = 0;
        for (const auto& [command, stances] : commands) stance_pairs += stances.size();
        sink.line(FMT_COMPILE("  {}: {} distinct commands across {} stance-pairs"),
                  debug_name(command_class),
                  commands.size(), stance_pairs);
        for (const auto& [command, stances] : commands) {
            sink.line(FMT_COMPILE("    {}  in [{}]"),
                      command_label(command), StanceNames{&stances});
        }
    }
    sink.line(FMT_COMPILE(""));
}

}  // namespace motion_table_report
