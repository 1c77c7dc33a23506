// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

// The command ids the sample tables are made of: stances, the substates of everyday motion, and
// lists picked from the vocabulary by class.
namespace marrowvale_sample_archive::motion_commands {

inline constexpr std::uint32_t HAND_COMBAT = 0x8000'003C;
inline constexpr std::uint32_t NON_COMBAT = 0x8000'003D;
inline constexpr std::uint32_t SWORD_COMBAT = 0x8000'003E;
inline constexpr std::uint32_t BOW_COMBAT = 0x8000'003F;
inline constexpr std::uint32_t SWORD_SHIELD_COMBAT = 0x8000'0040;
inline constexpr std::uint32_t CROSSBOW_COMBAT = 0x8000'0041;
inline constexpr std::uint32_t UNUSED_COMBAT = 0x8000'0042;
inline constexpr std::uint32_t SLING_COMBAT = 0x8000'0043;
inline constexpr std::uint32_t TWO_HANDED_SWORD_COMBAT = 0x8000'0044;
inline constexpr std::uint32_t TWO_HANDED_STAFF_COMBAT = 0x8000'0045;
inline constexpr std::uint32_t DUAL_WIELD_COMBAT = 0x8000'0046;
inline constexpr std::uint32_t THROWN_WEAPON_COMBAT = 0x8000'0047;
inline constexpr std::uint32_t GRAZE = 0x8000'0048;
inline constexpr std::uint32_t MAGIC = 0x8000'0049;
inline constexpr std::uint32_t BOW_NO_AMMO = 0x8000'00E8;
inline constexpr std::uint32_t CROSSBOW_NO_AMMO = 0x8000'00E9;
inline constexpr std::uint32_t ATLATL_COMBAT = 0x8000'013B;
inline constexpr std::uint32_t THROWN_SHIELD_COMBAT = 0x8000'013C;

// Whole command ids of the postures and states that style defaults and link targets name.
inline constexpr std::uint32_t READY_COMMAND = 0x4100'0003;
inline constexpr std::uint32_t CROUCH_COMMAND = 0x4100'0012;
inline constexpr std::uint32_t AT_EASE_STATE_COMMAND = 0x4300'0149;

// Substates: the low 16 bits of a command id, as table keys carry them.
inline constexpr std::uint32_t HOLD_RUN = 0x0001;
inline constexpr std::uint32_t HOLD_SIDESTEP = 0x0002;
inline constexpr std::uint32_t READY = 0x0003;
inline constexpr std::uint32_t WALK_FORWARD = 0x0005;
inline constexpr std::uint32_t WALK_BACKWARDS = 0x0006;
inline constexpr std::uint32_t RUN_FORWARD = 0x0007;
inline constexpr std::uint32_t FALLEN = 0x0008;
inline constexpr std::uint32_t INTERPOLATING = 0x0009;
inline constexpr std::uint32_t TURN_RIGHT = 0x000D;
inline constexpr std::uint32_t TURN_LEFT = 0x000E;
inline constexpr std::uint32_t SIDE_STEP_RIGHT = 0x000F;
inline constexpr std::uint32_t SIDE_STEP_LEFT = 0x0010;
inline constexpr std::uint32_t DEAD = 0x0011;
inline constexpr std::uint32_t CROUCH = 0x0012;
inline constexpr std::uint32_t SITTING = 0x0013;
inline constexpr std::uint32_t SLEEPING = 0x0014;
inline constexpr std::uint32_t FALLING = 0x0015;
inline constexpr std::uint32_t RELOAD = 0x0016;
inline constexpr std::uint32_t UNLOAD = 0x0017;
inline constexpr std::uint32_t JUMP_CHARGING = 0x001D;
inline constexpr std::uint32_t AIM_LEVEL = 0x001E;
inline constexpr std::uint32_t JUMP = 0x003B;
inline constexpr std::uint32_t CHEER = 0x004C;
inline constexpr std::uint32_t CAST_SPELL = 0x00D3;
inline constexpr std::uint32_t OFFHAND_KICK = 0x0185;

// Substates of the house chores a peaceful character can do.
inline constexpr std::uint32_t CHORES[] = {
    0x0018, 0x0019, 0x001A, 0x001B, 0x001C,  // Pickup, StoreInBackpack, Eat, Drink, Reading
    0x00E4, 0x00E5, 0x00E6,                  // TwitchSubstate1 to 3
    0x0136, 0x0137, 0x0138, 0x0139,          // Pickup5 to Pickup20
};
// UseMagicStaff, UseMagicWand.
inline constexpr std::uint32_t MAGIC_ITEM_USES[] = {0x00E0, 0x00E1};

// Substates no command of the vocabulary has under any class byte.
inline constexpr std::uint32_t UNNAMED_SUBSTATES[] = {0x01A3, 0x01A7, 0x01B0, 0x0200, 0x0241};

// Substates of the vocabulary's commands, picked by class; each list ascends.
std::span<const std::uint32_t> swing_substates();          // class byte 0x10, the three swings
std::span<const std::uint32_t> quick_emote_substates();    // class byte 0x13
std::span<const std::uint32_t> state_emote_substates();    // class byte 0x43
std::span<const std::uint32_t> magic_gesture_substates();  // class byte 0x40, "Magic..."
std::span<const std::uint32_t> aim_substates();            // "Aim..."

// The named command whose low 16 bits are `substate` (the vocabulary's low bits are unique), or
// `substate` itself when none is.
std::uint32_t command_of(std::uint32_t substate);

}  // namespace marrowvale_sample_archive::motion_commands
