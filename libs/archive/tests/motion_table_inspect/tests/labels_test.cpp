// SPDX-License-Identifier: MIT
#include <motion_table_report/labels.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace motion_table_report {
namespace {

// Checks how ids and keys turn into the text of a report. The first table covers the padded label,
// and single tests cover the short name and the splitting of keys. The last table covers
// `resolve_substate`, which has to guess the class byte a key does not store. Expected strings are
// written out in full, so a change in padding or digit count shows up here.
struct LabelCase {
    std::uint32_t id;
    std::string_view expected;
};

class CommandLabelTest : public ::testing::TestWithParam<LabelCase> {};

// The name is padded to 32 characters, then come a space and the id. "NonCombat" has 9 characters
// and gets 23 of padding, while the 37-character name in the last case gets none and pushes the id
// to the right.
TEST_P(CommandLabelTest, PadsTheNameTo32WithoutCuttingIt) {
    EXPECT_EQ(command_label(GetParam().id), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, CommandLabelTest,
    ::testing::Values(
        LabelCase{0x8000003D, "NonCombat                        0x8000003D"},
        LabelCase{0x00000000, "Invalid                          0x00000000"},
        LabelCase{0xDEADBEEF, "(unknown)                        0xDEADBEEF"},
        // Eight hexadecimal digits, leading zeros kept.
        LabelCase{0x00000001, "(unknown)                        0x00000001"},
        // Longer than the pad: written whole, no padding.
        LabelCase{0x09000169, "AutomaticallyAcceptFellowshipRequests 0x09000169"}));

// An unknown id gives "?" here but "(unknown)" in `command_label`. The last id has the stance
// class byte and still no name, so the class byte alone is not enough.
TEST(DisplayName, IsTheNameOrAQuestionMark) {
    EXPECT_EQ(display_name(0x8000003D), "NonCombat");
    EXPECT_EQ(display_name(0xDEADBEEF), "?");
    EXPECT_EQ(display_name(0x8000FFFF), "?");
}

// The upper half of a key becomes a stance by gaining the 0x80 class byte, so 0x003D0003 gives
// 0x8000003D; the lower half is the substate as it stands. The 0xFFFF key checks that no bits of
// either half are lost.
TEST(KeyHalves, SplitAKeyAndPutItBackTogether) {
    EXPECT_EQ(stance_of_key(0x003D0003), 0x8000003Du);
    EXPECT_EQ(substate_of_key(0x003D0003), 0x0003u);
    EXPECT_EQ(stance_of_key(0xFFFF1234), 0x8000FFFFu);
    EXPECT_EQ(substate_of_key(0xFFFF1234), 0x1234u);
    // The stance's class byte falls off the top.
    EXPECT_EQ(raw_key(stance_of_key(0xFFFF1234), 0x1234), 0xFFFF1234u);
}

// The key affects the text only when a cycle's substate stays unresolved; the other expected texts
// do not contain it.
struct ResolveCase {
    std::uint32_t substate;
    std::uint32_t key;
    SubstateOrder order;
    MotionCommandClass command_class;
    std::string_view text;
};

class ResolveSubstateTest : public ::testing::TestWithParam<ResolveCase> {};

// Class and text are checked together because they must agree: an unresolved substate has class
// `Misc` and an "(unknown substate ...)" text.
TEST_P(ResolveSubstateTest, TriesTheOrdersClassBytes) {
    const ResolveCase& c = GetParam();
    const ResolvedSubstate resolved = resolve_substate(c.substate, c.key, c.order);
    EXPECT_EQ(resolved.command_class, c.command_class);
    EXPECT_EQ(resolved.text, c.text);
}

// Substates 0x0003, 0x004C, 0x0002 and 0x0000 each appear under both orders. The first resolves
// alike in both, the next two in only one of them, and the last in neither.
INSTANTIATE_TEST_SUITE_P(
    Substates, ResolveSubstateTest,
    ::testing::Values(
        ResolveCase{0x0003, 0x003D0003, SubstateOrder::Cycle, MotionCommandClass::Posture,
                    "Ready                            0x41000003 (substate 0x0003)"},
        ResolveCase{0x0003, 0x003D0003, SubstateOrder::Modifier, MotionCommandClass::Posture,
                    "Ready                            0x41000003 (substate 0x0003)"},
        ResolveCase{0x0186, 0x003C0186, SubstateOrder::Modifier, MotionCommandClass::AttackHigh,
                    "AttackHigh4                      0x10000186 (substate 0x0186)"},
        // 0x13 is only a modifier candidate, 0x85 only a cycle candidate.
        ResolveCase{0x004C, 0x003D004C, SubstateOrder::Modifier, MotionCommandClass::QuickEmote,
                    "Cheer                            0x1300004C (substate 0x004C)"},
        ResolveCase{0x004C, 0x0045004C, SubstateOrder::Cycle, MotionCommandClass::Misc,
                    "(unknown substate 0x004C, raw key 0x0045004C)"},
        ResolveCase{0x0002, 0x00E80002, SubstateOrder::Cycle, MotionCommandClass::HoldKey,
                    "HoldSidestep                     0x85000002 (substate 0x0002)"},
        ResolveCase{0x0002, 0x00E80002, SubstateOrder::Modifier, MotionCommandClass::Misc,
                    "(unknown substate 0x0002)"},
        // Only 0x00000000 names substate 0, and 0x00 is no candidate.
        ResolveCase{0x0000, 0x003D0000, SubstateOrder::Cycle, MotionCommandClass::Misc,
                    "(unknown substate 0x0000, raw key 0x003D0000)"},
        ResolveCase{0x0000, 0x003D0000, SubstateOrder::Modifier, MotionCommandClass::Misc,
                    "(unknown substate 0x0000)"},
        ResolveCase{0xCFDB, 0xA831CFDB, SubstateOrder::Cycle, MotionCommandClass::Misc,
                    "(unknown substate 0xCFDB, raw key 0xA831CFDB)"}));

}  // namespace
}  // namespace motion_table_report
