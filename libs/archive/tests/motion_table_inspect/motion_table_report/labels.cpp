// SPDX-License-Identifier: MIT
#include <motion_table_report/labels.hpp>

#include <fmt/compile.h>
#include <fmt/format.h>

namespace motion_table_report {

using common::motion_command_names::motion_command_class;
using common::motion_command_names::motion_command_name;

// The width is a minimum: "(unknown)" has 9 characters and gets 23 spaces of padding, while a name
// longer than 32 pushes its id out of the column.
std::string command_label(std::uint32_t id) {
    // Formatted into a buffer and copied once: a compiled format straight into a std::string
    // makes g++ 12 warn falsely about the copy's bound.
    fmt::memory_buffer label;
    fmt::format_to(fmt::appender(label), FMT_COMPILE("{:<32} 0x{:08X}"),
                   motion_command_name(id).value_or(UNKNOWN_LABEL_NAME), id);
    return fmt::to_string(label);
}

std::string_view display_name(std::uint32_t id) {
    return motion_command_name(id).value_or(UNKNOWN_NAME);
}

// The first candidate with a name wins, so when a substate is named under several class bytes, the
// order of the candidate array decides both the class and the text.
ResolvedSubstate resolve_substate(std::uint32_t substate, std::uint32_t key, SubstateOrder order) {
    for (const std::uint32_t class_bits : candidate_class_bytes(order)) {
        // The substate must fit in the low 16 bits, as substate_of_key leaves it; higher bits
        // would mix into the class byte and look up a different command.
        const std::uint32_t command = class_bits | substate;
        if (!motion_command_name(command)) continue;
        return {motion_command_class(command),
                fmt::format(FMT_COMPILE("{} (substate 0x{:04X})"),
                            command_label(command), substate)};
    }
    // Both fallbacks return Misc, so callers get a usable class even without a name; only the
    // cycle text makes use of the key.
    if (order == SubstateOrder::Cycle) {
        return {MotionCommandClass::Misc,
                fmt::format(FMT_COMPILE("(unknown substate 0x{:04X}, raw key 0x{:08X})"),
                            substate, key)};
    }
    return {MotionCommandClass::Misc, fmt::format(FMT_COMPILE("(unknown substate 0x{:04X})"),
                                                  substate)};
}

}  // namespace motion_table_report
