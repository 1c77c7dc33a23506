// SPDX-License-Identifier: MIT
#include <marrowvale_vocabulary/motion_command_names.hpp>

#include <fmt/format.h>

#include <cstddef>

namespace common::motion_command_names {
namespace {

// Turns a command id into a name by binary search over MOTION_COMMAND_NAMES, and into a class by
// combining the id's class byte with that name. The static_asserts check the table during the
// build, because the search relies on its ascending order. Apart from id 0, classification looks
// the name up first, then tries fixed ids and the "Aim" prefix, and ends in a switch on the class
// byte. find_order_violation applies the same order test to a table passed at run time.
constexpr std::uint32_t LOW_BITS_MASK = 0x00FFFFFF;

// Index of the earlier row of the first pair whose ids do not strictly ascend.
constexpr std::optional<std::size_t> first_unordered_pair(
    std::span<const MotionCommandName> table) {
    // Comparing i + 1 with size() keeps an empty table out of the loop; size() - 1 would wrap
    // around, being unsigned.
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
        // Equal ids count as out of order too, so a duplicate row is reported like a misplaced
        // one.
        if (table[i].id >= table[i + 1].id) return i;
    }
    return std::nullopt;
}

// Compares each pair of rows without their class bytes: 0x080000A9 and 0x090000A9 both reduce to
// 0xA9 and would clash, though the full ids differ.
constexpr bool low_bits_unique(std::span<const MotionCommandName> table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            if ((table[i].id & LOW_BITS_MASK) == (table[j].id & LOW_BITS_MASK)) return false;
        }
    }
    return true;
}

// The lookup is only correct on a strictly ascending table, so a row added out of place must not
// build.
static_assert(!first_unordered_pair(MOTION_COMMAND_NAMES));
// Pins both ends of the table, so a row lost from or added at either end stops the build even
// where the order still holds.
static_assert(MOTION_COMMAND_NAMES.front().id == 0x00000000 &&
              MOTION_COMMAND_NAMES.front().name == "Invalid");
static_assert(MOTION_COMMAND_NAMES.back().id == 0x85000002 &&
              MOTION_COMMAND_NAMES.back().name == "HoldSidestep");
static_assert(low_bits_unique(MOTION_COMMAND_NAMES));

constexpr bool contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

// Class byte 0x10: a swing needs an attack word and then takes the first level word found, in the
// order High, Med, Low; anything else stays an action.
constexpr MotionCommandClass refine_action(std::string_view name) {
    // Words match anywhere in the name, but with exact case: "PunchSlowLow" is Low through its
    // last word, not through "Slow".
    constexpr std::string_view attack_words[] = {"Attack", "Slash", "Thrust", "Punch", "Kick"};
    bool is_attack = false;
    for (std::string_view word : attack_words) {
        if (contains(name, word)) {
            is_attack = true;
            break;
        }
    }
    if (!is_attack) return MotionCommandClass::Action;
    if (contains(name, "High")) return MotionCommandClass::AttackHigh;
    if (contains(name, "Med")) return MotionCommandClass::AttackMedium;
    if (contains(name, "Low")) return MotionCommandClass::AttackLow;
    return MotionCommandClass::Action;
}

}  // namespace

std::optional<std::string_view> motion_command_name(std::uint32_t id) {
    // Lower bound without an early exit: every id takes the same number of steps.
    std::size_t base = 0;
    std::size_t size = MOTION_COMMAND_NAMES.size();
    // If a row has this id, it lies in [base, base + size). Each pass drops half rows, from the
    // front when row mid is not above id and from the back otherwise; five rows shrink as 5, 3, 2,
    // 1.
    while (size > 1) {
        const std::size_t half = size / 2;
        const std::size_t mid = base + half;
        if (MOTION_COMMAND_NAMES[mid].id <= id) base = mid;
        size -= half;
    }
    // The search ends on a nearby row even when the id is missing, so this test separates a hit
    // from a gap: 0x090000A9 ends on the row of 0x090000A8 and yields nullopt.
    if (MOTION_COMMAND_NAMES[base].id == id) return MOTION_COMMAND_NAMES[base].name;
    return std::nullopt;
}

// Without a default label, a compiler with switch warnings can point out a new enumerator that has
// no case. The returned views refer to string literals and stay valid for the whole run.
std::string_view debug_name(MotionCommandClass command_class) {
    switch (command_class) {
        case MotionCommandClass::Invalid: return "Invalid";
        case MotionCommandClass::Stance: return "Stance";
        case MotionCommandClass::Locomotion: return "Locomotion";
        case MotionCommandClass::Turn: return "Turn";
        case MotionCommandClass::Jump: return "Jump";
        case MotionCommandClass::Stop: return "Stop";
        case MotionCommandClass::HoldKey: return "HoldKey";
        case MotionCommandClass::Aim: return "Aim";
        case MotionCommandClass::MagicGesture: return "MagicGesture";
        case MotionCommandClass::Posture: return "Posture";
        case MotionCommandClass::StateEmote: return "StateEmote";
        case MotionCommandClass::QuickEmote: return "QuickEmote";
        case MotionCommandClass::UiPanel: return "UiPanel";
        case MotionCommandClass::Action: return "Action";
        case MotionCommandClass::AttackHigh: return "AttackHigh";
        case MotionCommandClass::AttackMedium: return "AttackMedium";
        case MotionCommandClass::AttackLow: return "AttackLow";
        case MotionCommandClass::Misc: return "Misc";
    }
    // Only a value cast from outside the enumeration gets here.
    return "MotionCommandClass(?)";
}

// An id without a row still gets a class from its class byte: 0x10FFFFFF is Action and 0xDEADBEEF
// is Misc.
MotionCommandClass motion_command_class(std::uint32_t id) {
    if (id == 0x00000000) return MotionCommandClass::Invalid;
    const std::optional<std::string_view> name = motion_command_name(id);
    if (id == 0x2000003A) return MotionCommandClass::Stop;
    // Jump belongs to this one id; 0x2500003C shares the class byte but ends as Misc.
    if (id == 0x2500003B) return MotionCommandClass::Jump;
    const std::uint32_t class_bits = class_byte_of(id);
    if (class_bits == class_byte::STOP) return MotionCommandClass::Stop;
    // Has to come before the switch, or 0x4000001E, "AimLevel", would become Locomotion through
    // its class byte.
    if (name && name->starts_with("Aim")) return MotionCommandClass::Aim;
    switch (class_bits) {
        case class_byte::STANCE: return MotionCommandClass::Stance;
        case class_byte::HOLD_KEY: return MotionCommandClass::HoldKey;
        case class_byte::UI_PANEL: return MotionCommandClass::UiPanel;
        case class_byte::ACTION: return name ? refine_action(*name) : MotionCommandClass::Action;
        case class_byte::QUICK_EMOTE: return MotionCommandClass::QuickEmote;
        case class_byte::SUBSTATE:
            // The prefix counts under this class byte only: 0x40000039, "MagicPray", is a gesture,
            // while 0x1000006F, "MagicPowerUp01", stays an Action.
            return name && name->starts_with("Magic") ? MotionCommandClass::MagicGesture
                                                      : MotionCommandClass::Locomotion;
        case class_byte::POSTURE: return MotionCommandClass::Posture;
        case class_byte::STATE_EMOTE: return MotionCommandClass::StateEmote;
        case class_byte::RUN: return MotionCommandClass::Locomotion;
        case class_byte::WALK: return MotionCommandClass::Locomotion;
        case class_byte::TURN: return MotionCommandClass::Turn;
        default: return MotionCommandClass::Misc;
    }
}

std::optional<std::string> find_order_violation(std::span<const MotionCommandName> table) {
    const std::optional<std::size_t> i = first_unordered_pair(table);
    if (!i) return std::nullopt;
    const MotionCommandName& earlier = table[*i];
    // The index found is at most size() - 2, so the following row exists.
    const MotionCommandName& later = table[*i + 1];
    return fmt::format("table not strictly sorted: 0x{:08X} ({}) >= 0x{:08X} ({})", earlier.id,
                       earlier.name, later.id, later.name);
}

}  // namespace common::motion_command_names
