// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_vocabulary/motion_command_names.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace motion_table_report {

using common::motion_command_names::MotionCommandClass;
namespace class_byte = common::motion_command_names::class_byte;

// Placeholders for ids the name table does not know: in labels, and in headers and lists.
inline constexpr std::string_view UNKNOWN_LABEL_NAME = "(unknown)";
inline constexpr std::string_view UNKNOWN_NAME = "?";

// A swing: AttackHigh, AttackMedium or AttackLow.
constexpr bool is_swing(MotionCommandClass command_class) {
    return command_class == MotionCommandClass::AttackHigh ||
           command_class == MotionCommandClass::AttackMedium ||
           command_class == MotionCommandClass::AttackLow;
}

// "{:<32} 0x{:08X}": the name (or "(unknown)") padded to 32 characters, never cut, and the id.
std::string command_label(std::uint32_t id);

// The name of the id, or "?".
std::string_view display_name(std::uint32_t id);

// A key of cycles, modifiers or an outer key of links: a stance's low half over a substate's.
constexpr std::uint32_t stance_of_key(std::uint32_t key) {
    return (key >> 16) | class_byte::STANCE;
}
constexpr std::uint32_t substate_of_key(std::uint32_t key) { return key & 0xFFFFu; }
constexpr std::uint32_t raw_key(std::uint32_t stance, std::uint32_t substate) {
    return (stance << 16) | substate;
}

// The class bytes tried, in turn, to turn a substate into a named command. Cycles and modifiers
// differ only in the last candidate; an unresolved cycle substate also shows its raw key.
enum class SubstateOrder : std::uint8_t { Cycle, Modifier };

inline constexpr std::array<std::uint32_t, 9> CYCLE_CANDIDATES = {
    class_byte::ACTION, class_byte::SUBSTATE, class_byte::WALK,
    class_byte::RUN,    class_byte::POSTURE,  class_byte::STATE_EMOTE,
    class_byte::TURN,   class_byte::JUMP,     class_byte::HOLD_KEY};
inline constexpr std::array<std::uint32_t, 9> MODIFIER_CANDIDATES = {
    class_byte::ACTION, class_byte::SUBSTATE, class_byte::WALK,
    class_byte::RUN,    class_byte::POSTURE,  class_byte::STATE_EMOTE,
    class_byte::TURN,   class_byte::JUMP,     class_byte::QUICK_EMOTE};

constexpr std::span<const std::uint32_t> candidate_class_bytes(SubstateOrder order) {
    return order == SubstateOrder::Cycle ? std::span(CYCLE_CANDIDATES)
                                         : std::span(MODIFIER_CANDIDATES);
}

struct ResolvedSubstate {
    MotionCommandClass command_class;
    std::string text;

    friend bool operator==(const ResolvedSubstate&, const ResolvedSubstate&) = default;
};

// The first candidate command with a name: its class and "{label} (substate 0x{:04X})". Without
// one: Misc, and "(unknown substate 0x{:04X}, raw key 0x{:08X})" for cycles or
// "(unknown substate 0x{:04X})" for modifiers.
ResolvedSubstate resolve_substate(std::uint32_t substate, std::uint32_t key, SubstateOrder order);

}  // namespace motion_table_report
