// SPDX-License-Identifier: MIT
#include <marrowvale_vocabulary/motion_command_names.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace common::motion_command_names;
using Name = std::optional<std::string_view>;

std::string hex(std::uint32_t id) { return fmt::format("0x{:08X}", id); }

TEST(MotionCommandName, EdgeIds) {
    struct Case {
        std::uint32_t id;
        Name expected;
    };
    const Case cases[] = {
        {0x00000000, "Invalid"},
        {0x00000001, std::nullopt},  // just above the first row
        {0x85000002, "HoldSidestep"},
        {0x85000003, std::nullopt},  // beyond the last row
        {0xDEADBEEF, std::nullopt},
        {0xFFFFFFFF, std::nullopt},
        {0x090000A8, "ExamineSelected"},
        {0x090000A9, std::nullopt},  // a gap, though 0x080000A9 has the same low 24 bits
        {0x080000A9, "CreateShortcutToSelected"},
        {0x090000AA, "PreviousCompassItem"},
        {0x4000000C, "Off"},
        {0x40000004, "Stop"},
        {0x90000000, std::nullopt},  // a class byte with no rows
        {0x10000000, std::nullopt},  // below the first row of its class byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(motion_command_name(c.id), c.expected) << hex(c.id);
    }
}

TEST(MotionCommandName, EveryRowResolvesToItsOwnName) {
    for (const MotionCommandName& row : MOTION_COMMAND_NAMES) {
        EXPECT_EQ(motion_command_name(row.id), Name(row.name)) << hex(row.id);
    }
}

// The search must not answer with a neighbouring row for an id just off it.
TEST(MotionCommandName, IdsBesideARowThatAreNotRowsResolveToNothing) {
    std::set<std::uint32_t> ids;
    for (const MotionCommandName& row : MOTION_COMMAND_NAMES) ids.insert(row.id);
    for (const MotionCommandName& row : MOTION_COMMAND_NAMES) {
        for (std::uint32_t beside : {row.id - 1, row.id + 1}) {
            if (ids.contains(beside)) continue;
            EXPECT_EQ(motion_command_name(beside), std::nullopt) << hex(beside);
        }
    }
}

TEST(MotionCommandNamesTable, RowsPerClassByte) {
    std::map<std::uint32_t, int> rows;
    for (const MotionCommandName& row : MOTION_COMMAND_NAMES) ++rows[row.id >> 24];
    const std::map<std::uint32_t, int> expected = {
        {0x00, 1},  {0x08, 5},  {0x09, 83}, {0x0C, 1},  {0x0D, 10}, {0x10, 133}, {0x12, 3},
        {0x13, 49}, {0x20, 1},  {0x25, 1},  {0x40, 54}, {0x41, 4},  {0x42, 1},   {0x43, 36},
        {0x44, 1},  {0x45, 2},  {0x65, 4},  {0x80, 18}, {0x85, 2},
    };
    EXPECT_EQ(rows, expected);
}

TEST(MotionCommandNamesTable, NamesAreUniqueWordsOfLettersAndDigits) {
    std::set<std::string_view> names;
    for (const MotionCommandName& row : MOTION_COMMAND_NAMES) {
        EXPECT_TRUE(names.insert(row.name).second) << "duplicate " << row.name;
        EXPECT_GE(row.name.size(), 2U) << hex(row.id);
        EXPECT_LE(row.name.size(), 37U) << hex(row.id);
        const bool alphanumeric = std::ranges::all_of(row.name, [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        });
        EXPECT_TRUE(alphanumeric) << hex(row.id) << " \"" << row.name << '"';
    }
}

TEST(MotionCommandClass, EdgeIds) {
    using enum MotionCommandClass;
    struct Case {
        std::uint32_t id;
        MotionCommandClass expected;
    };
    const Case cases[] = {
        {0x00000000, Invalid},       // named "Invalid", but decided before any lookup
        {0x2000003A, Stop},          // "StopTurning"
        {0x20123456, Stop},          // class byte 0x20 without a row
        {0x2500003B, Jump},
        {0x2500003C, Misc},          // class byte 0x25 is not Jump by itself
        {0x4000001E, Aim},           // "AimLevel"
        {0x40000039, MagicGesture},  // "MagicPray"
        {0x4000002B, MagicGesture},  // "MagicBlast"
        {0x40000004, Locomotion},    // named "Stop": the class byte decides
        {0x40FFFFFF, Locomotion},    // no name under class byte 0x40
        {0x41000003, Posture},       // "Ready"
        {0x43000118, StateEmote},    // "SnowAngelState"
        {0x44000007, Locomotion},    // "RunForward"
        {0x45000006, Locomotion},    // "WalkBackwards"
        {0x6500000F, Turn},          // "SideStepRight"
        {0x13000079, QuickEmote},    // "ShakeFist"
        {0x80000049, Stance},        // "Magic"
        {0x85000001, HoldKey},       // "HoldRun"
        {0x90000000, UiPanel},       // no row has class byte 0x90
        {0x90ABCDEF, UiPanel},
        {0x090000B8, Misc},          // "OptionsPanel": class byte 0x09, not 0x90
        {0x0D0000B2, Misc},          // "HighAttack": only class byte 0x10 is refined
        {0x120000D4, Misc},          // "Flatulence"
        {0xDEADBEEF, Misc},
        {0x1000006F, Action},        // "MagicPowerUp01": "Magic" counts under 0x40 only
        {0x10000185, Action},        // "OffhandKick": an attack word but no level
        {0x1000006E, Action},        // "SpinAttack"
        {0x100000CD, Action},        // "SpecialAttack1"
        {0x100000CF, Action},        // "SpecialAttack3"
        {0x100000D0, Action},        // "MissileAttack1"
        {0x100000D2, Action},        // "MissileAttack3"
        {0x1000004A, Action},        // "Hop": no attack word
        {0x10FFFFFF, Action},        // no name under class byte 0x10
        {0x1000011F, AttackLow},     // "DoubleSlashLow"
        {0x10000121, AttackHigh},    // "DoubleSlashHigh"
        {0x10000187, AttackMedium},  // "AttackMed4"
        {0x1000005A, AttackHigh},    // "ThrustHigh"
        {0x10000180, AttackMedium},  // "OffhandDoubleThrustMed"
        {0x10000194, AttackLow},     // "PunchSlowLow"
        {0x10000060, Action},        // "BackhandLow": a level word but no attack word
    };
    for (const Case& c : cases) {
        EXPECT_EQ(motion_command_class(c.id), c.expected)
            << hex(c.id) << " " << motion_command_name(c.id).value_or("(no name)");
    }
}

TEST(MotionCommandClass, TableRowsPerClass) {
    std::map<MotionCommandClass, int> rows;
    for (const MotionCommandName& row : MOTION_COMMAND_NAMES) ++rows[motion_command_class(row.id)];
    using enum MotionCommandClass;
    // UiPanel has no row, so it is absent here.
    const std::map<MotionCommandClass, int> expected = {
        {Invalid, 1},       {Stance, 18},      {Locomotion, 29},   {Turn, 4},
        {Jump, 1},          {Stop, 1},         {HoldKey, 2},       {Aim, 13},
        {MagicGesture, 15}, {Posture, 4},      {StateEmote, 36},   {QuickEmote, 49},
        {Action, 67},       {AttackHigh, 22},  {AttackMedium, 22}, {AttackLow, 22},
        {Misc, 103},
    };
    EXPECT_EQ(rows, expected);
}

TEST(MotionCommandClass, ValuesAndDebugNames) {
    using enum MotionCommandClass;
    const std::pair<MotionCommandClass, std::string_view> variants[] = {
        {Invalid, "Invalid"},
        {Stance, "Stance"},
        {Locomotion, "Locomotion"},
        {Turn, "Turn"},
        {Jump, "Jump"},
        {Stop, "Stop"},
        {HoldKey, "HoldKey"},
        {Aim, "Aim"},
        {MagicGesture, "MagicGesture"},
        {Posture, "Posture"},
        {StateEmote, "StateEmote"},
        {QuickEmote, "QuickEmote"},
        {UiPanel, "UiPanel"},
        {Action, "Action"},
        {AttackHigh, "AttackHigh"},
        {AttackMedium, "AttackMedium"},
        {AttackLow, "AttackLow"},
        {Misc, "Misc"},
    };
    static_assert(sizeof(MotionCommandClass) == 1);
    // Listed in value order: the report orders its groups by these values.
    for (std::size_t value = 0; value < std::size(variants); ++value) {
        const auto [variant, name] = variants[value];
        EXPECT_EQ(static_cast<std::size_t>(variant), value) << name;
        EXPECT_EQ(debug_name(variant), name);
    }
}

TEST(FindOrderViolation, SmallTables) {
    struct Case {
        const char* what;
        std::vector<MotionCommandName> table;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"empty", {}, std::nullopt},
        {"one row", {{0x10000001, "A"}}, std::nullopt},
        {"ascending", {{0x00000000, "A"}, {0x00000001, "B"}, {0xFFFFFFFF, "C"}}, std::nullopt},
        {"equal neighbours",
         {{0x00000000, "A"}, {0x1000ABCD, "B"}, {0x1000ABCD, "C"}},
         "table not strictly sorted: 0x1000ABCD (B) >= 0x1000ABCD (C)"},
        {"first bad pair wins",
         {{0x00000001, "A"}, {0x00000003, "B"}, {0x00000002, "C"}, {0x00000001, "D"}},
         "table not strictly sorted: 0x00000003 (B) >= 0x00000002 (C)"},
        {"last pair",
         {{0x00000001, "A"}, {0x85000002, "B"}, {0x0000000A, "C"}},
         "table not strictly sorted: 0x85000002 (B) >= 0x0000000A (C)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_order_violation(c.table), c.expected) << c.what;
    }
}

}  // namespace
