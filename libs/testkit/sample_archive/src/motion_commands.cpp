// SPDX-License-Identifier: MIT
#include "motion_commands.hpp"

#include <marrowvale_vocabulary/motion_command_names.hpp>

#include <vector>

namespace marrowvale_sample_archive::motion_commands {

namespace {

namespace names = common::motion_command_names;
using names::MotionCommandClass;

// Filters the vocabulary's name table into lists of 16-bit substates, and turns a substate back
// into a whole command id. The list functions hand substates_where a predicate over a row's id and
// class, and keep the result in a function-local static. The table is therefore scanned on a
// list's first call only, and the returned spans stay valid until static destruction at program
// exit. Rows are taken in table order with no sort, so a list ascends only as far as the table
// does.
template <class Wanted>
std::vector<std::uint32_t> substates_where(Wanted wanted) {
    std::vector<std::uint32_t> substates;
    for (const names::MotionCommandName& row : names::MOTION_COMMAND_NAMES) {
        if (wanted(row.id, names::motion_command_class(row.id))) {
            // Drops the class byte with the rest of the upper half, so 0x4100'0003 is kept as
            // 0x0003.
            substates.push_back(row.id & 0xFFFF);
        }
    }
    return substates;
}

}  // namespace

std::span<const std::uint32_t> swing_substates() {
    static const std::vector<std::uint32_t> substates =
        substates_where([](std::uint32_t id, MotionCommandClass command_class) {
            return names::class_byte_of(id) == names::class_byte::ACTION &&
                   (command_class == MotionCommandClass::AttackHigh ||
                    command_class == MotionCommandClass::AttackMedium ||
                    command_class == MotionCommandClass::AttackLow);
        });
    return substates;
}

std::span<const std::uint32_t> quick_emote_substates() {
    static const std::vector<std::uint32_t> substates =
        substates_where([](std::uint32_t id, MotionCommandClass) {
            return names::class_byte_of(id) == names::class_byte::QUICK_EMOTE;
        });
    return substates;
}

std::span<const std::uint32_t> state_emote_substates() {
    static const std::vector<std::uint32_t> substates =
        substates_where([](std::uint32_t id, MotionCommandClass) {
            return names::class_byte_of(id) == names::class_byte::STATE_EMOTE;
        });
    return substates;
}

std::span<const std::uint32_t> magic_gesture_substates() {
    static const std::vector<std::uint32_t> substates =
        substates_where([](std::uint32_t, MotionCommandClass command_class) {
            return command_class == MotionCommandClass::MagicGesture;
        });
    return substates;
}

std::span<const std::uint32_t> aim_substates() {
    static const std::vector<std::uint32_t> substates =
        substates_where([](std::uint32_t, MotionCommandClass command_class) {
            return command_class == MotionCommandClass::Aim;
        });
    return substates;
}

std::uint32_t command_of(std::uint32_t substate) {
    for (const names::MotionCommandName& row : names::MOTION_COMMAND_NAMES) {
        // The first match wins. A row with id 0 is passed over, so it cannot claim substate 0
        // ahead of a later row whose low bits are zero.
        if (row.id != 0 && (row.id & 0xFF'FFFF) == substate) return row.id;
    }
    return substate;
}

}  // namespace marrowvale_sample_archive::motion_commands
