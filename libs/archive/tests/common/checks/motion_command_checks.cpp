// SPDX-License-Identifier: MIT
#include <marrowvale_vocabulary_checks/motion_command_checks.hpp>

#include <marrowvale_harness/harness.hpp>

#include <utility>

namespace common::motion_command_names::tests {

using marrowvale_harness::assert_eq;

void table_is_strictly_sorted_for_binary_search() {
    // The optional is empty when each id is greater than the one before it, so the body runs only
    // for a bad pair; two equal ids count as one.
    if (auto violation = find_order_violation(MOTION_COMMAND_NAMES)) {
        marrowvale_harness::fail(std::move(*violation));
    }
}

void lookup_known_commands() {
    assert_eq(motion_command_name(0x8000003D), named("NonCombat"));
    assert_eq(motion_command_name(0x4000000C), named("Off"));
    assert_eq(motion_command_name(0x45000005), named("WalkForward"));
    assert_eq(motion_command_name(0x44000007), named("RunForward"));
    assert_eq(motion_command_name(0x6500000D), named("TurnRight"));
    assert_eq(motion_command_name(0x2500003B), named("Jump"));
    assert_eq(motion_command_name(0x10000186), named("AttackHigh4"));
    // This id is above the last row, 0x85000002, so the search settles on that row and its closing
    // comparison has to reject it.
    assert_eq(motion_command_name(0xDEADBEEF), ABSENT);
}

void classify_known_commands() {
    using enum MotionCommandClass;
    assert_eq(motion_command_class(0x8000003D), Stance);
    assert_eq(motion_command_class(0x45000005), Locomotion);
    assert_eq(motion_command_class(0x6500000D), Turn);
    assert_eq(motion_command_class(0x2500003B), Jump);
    // AimLevel has class byte 0x40, so it would come out as Locomotion if the name prefix were not
    // tested before the class byte.
    assert_eq(motion_command_class(0x4000001E), Aim);
    assert_eq(motion_command_class(0x4000002B), MagicGesture);
    // Swings at each level, and a swing without a level.
    assert_eq(motion_command_class(0x10000186), AttackHigh);
    // The name is AttackMed4: the level word matched is Med, not Medium.
    assert_eq(motion_command_class(0x10000187), AttackMedium);
    assert_eq(motion_command_class(0x10000188), AttackLow);
    assert_eq(motion_command_class(0x1000011F), AttackLow);
    assert_eq(motion_command_class(0x10000121), AttackHigh);
    // OffhandKick holds the attack word Kick but none of High, Med or Low, so it stays Action.
    assert_eq(motion_command_class(0x10000185), Action);
}

}  // namespace common::motion_command_names::tests
