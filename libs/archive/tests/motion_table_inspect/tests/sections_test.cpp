// SPDX-License-Identifier: MIT
// Each section of the report run on a small table built here.

#include "report_fixtures.hpp"

#include <motion_table_report/attack_rollup.hpp>
#include <motion_table_report/header.hpp>
#include <motion_table_report/links_by_stance.hpp>
#include <motion_table_report/modifier_flag_census.hpp>
#include <motion_table_report/report.hpp>
#include <motion_table_report/stance_listings.hpp>
#include <motion_table_report/style_defaults.hpp>
#include <motion_table_report/swing_links.hpp>
#include <motion_table_report_comparison/report_comparison.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>

namespace motion_table_report::testing {
namespace {

// Pins the exact text of the report's sections. A test fills the maps of a MotionTable, passes it
// through the section's build or collect step where there is one, and compares what the write step
// puts into a string sink. Keys of cycles, modifiers and outer links carry the stance in the high
// 16 bits and the substate in the low 16, so 0x003D0003 is substate 0x0003 of stance 0x8000003D.
// The maps are unordered, so the expected order comes from the sections' sorting; rows inside a
// swing group are unsorted and are compared with report_difference. The last test fixes the order
// of the sections.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The links hold one outer key with three destinations, and the header must say 1, not 3. A
// default style without a name shows as "?". With no owner argument the title names the human
// character.
TEST(Header, ShowsTheStoredIdAndCountsOuterLinkGroups) {
    MotionTable table;
    table.id = 0x12345678;
    table.default_style = 0xDEADBEEF;
    table.style_defaults = {{0x8000003D, 0x41000003}};
    table.cycles = {{0x003D0003, {}}, {0x003D0005, {}}};
    table.links = {{0x003D0003, {{0x0186, {}}, {0x0187, {}}, {0x0188, {}}}}};
    const std::string text = render([&](LineSink& sink) {
        // The rule line is a separate call: write_header alone starts at the title, as the next
        // test shows.
        write_rule_line(sink);
        write_header(table, sink);
    });
    EXPECT_EQ(text,
              "====================================================================\n"
              "Motion table 0x12345678 (human character) — default_style 0xDEADBEEF (?)\n"
              "  style_defaults: 1 entries\n"
              "  cycles:         2 entries\n"
              "  modifiers:      0 entries\n"
              "  links:          1 outer groups\n"
              "\n");
}

// Only the parenthesis after the id goes away; the counts are written as before, zeros included.
TEST(Header, AnUnnamedTableLeavesOutTheHumanCharacter) {
    MotionTable table;
    table.id = 0x09000002;
    table.default_style = 0x8000003D;
    const std::string text = render([&](LineSink& sink) {
        write_header(table, sink, TableOwner::Unnamed);
    });
    EXPECT_EQ(text,
              "Motion table 0x09000002 — default_style 0x8000003D (NonCombat)\n"
              "  style_defaults: 0 entries\n"
              "  cycles:         0 entries\n"
              "  modifiers:      0 entries\n"
              "  links:          0 outer groups\n"
              "\n");
}

TEST(StyleDefaults, EmptyWritesTheTitleAndAnEmptyLine) {
    EXPECT_EQ(render([](LineSink& sink) { write_style_defaults(MotionTable{}, sink); }),
              "STYLE DEFAULTS — every stance's default substate (post-equip pose):\n\n");
}

// The entries are given with the highest style first and must come out in ascending order of the
// full 32-bit id. Names are looked up separately on each side of the arrow, so an unknown substate
// can follow a known stance and the other way round.
TEST(StyleDefaults, ListsByStyleIdWithUnknownNamesLabelled) {
    MotionTable table;
    table.style_defaults = {
        {0xA148A680, 0x40000009}, {0x8000003C, 0x1000004F}, {0x8000003D, 0xDEADBEEF}};
    EXPECT_EQ(render([&](LineSink& sink) { write_style_defaults(table, sink); }),
              "STYLE DEFAULTS — every stance's default substate (post-equip pose):\n"
              "  " + label("HandCombat", "0x8000003C") + "  →  " +
                  label("TippedRight", "0x1000004F") + "\n" +
              "  " + label("NonCombat", "0x8000003D") + "  →  " +
                  label("(unknown)", "0xDEADBEEF") + "\n" +
              "  " + label("(unknown)", "0xA148A680") + "  →  " +
                  label("Interpolating", "0x40000009") + "\n" +
              "\n");
}

// Three stances result from two style defaults and three cycles: 0x8000003D is in both sources and
// counts once, 0x8000003C comes from a cycle alone, and 0x41000045 from a default alone, hence its
// 0 cycles. Sorting by the full id puts 0x41000045 first.
TEST(StanceCensus, MergesStyleDefaultsWithCycleStancesAndIgnoresModifiers) {
    MotionTable table;
    // 0x8000003D meets the cycles under 0x003D; 0x41000045 can meet no cycle key.
    table.style_defaults = {{0x8000003D, 0x41000003}, {0x41000045, 0x0D0000BB}};
    table.cycles = {{0x003D0003, {}}, {0x003D0005, {}}, {0x003C0003, {}}};
    // Stance 0x0040 occurs in the modifiers alone; if they were read too, the census would show a
    // fourth stance.
    table.modifiers = {{0x00400003, {}}};
    EXPECT_EQ(render([&](LineSink& sink) {
                  write_stance_census(build_cycles_by_stance(table), sink);
              }),
              "STANCES present in cycles + style_defaults: 3 distinct\n"
              "  " + label("(unknown)", "0x41000045") + " — 0 cycle entries\n" +
              "  " + label("HandCombat", "0x8000003C") + " — 1 cycle entries\n" +
              "  " + label("NonCombat", "0x8000003D") + " — 2 cycle entries\n" +
              "\n");
}

// The three NonCombat cycles are given in descending order and must come out as 0x0003, 0x0005,
// 0x004C. HandCombat has a style default but no cycle, so it gets no block here, although the
// census would list it. A substate that resolves to no name shows its raw key, which keeps the
// entry traceable even under an unnamed stance.
TEST(PerStanceCycles, SortsBySubstateAndSkipsStancesWithoutCycles) {
    MotionTable table;
    table.style_defaults = {{0x8000003C, 0x41000003}};
    // The first animation is filled in to show that a cycle's line gives the animation count and
    // none of the animation's details; the modifier section prints them for the same entry.
    MotionData flagged = record_with_anims(2, {0x0300D569, 0, 29, 30.0f});
    flagged.bitfield = 0x01;
    table.cycles = {{0x003D004C, flagged},
                    {0x003D0005, {}},
                    {0x003D0003, record_with_anims(1)},
                    {0xFFFF1234, {}}};
    EXPECT_EQ(render([&](LineSink& sink) {
                  write_per_stance_cycles(build_cycles_by_stance(table), sink);
              }),
              "PER-STANCE CYCLES (sorted by substate; classified):\n"
              "  Stance NonCombat (3 cycles):\n"
              "    [Posture] " + label("Ready", "0x41000003") + " (substate 0x0003) anims=1\n" +
              "    [Locomotion] " + label("WalkForward", "0x45000005") + " (substate 0x0005)\n" +
              "    [Misc] (unknown substate 0x004C, raw key 0x003D004C) anims=2 CLEAR_MODIFIERS\n"
              "\n"
              "  Stance ? (1 cycles):\n"
              "    [Misc] (unknown substate 0x1234, raw key 0xFFFF1234)\n"
              "\n");
}

// These two sections put an empty line after each stance block and none after the title, so
// without blocks the two titles follow each other directly.
TEST(PerStanceCycles, WithoutCyclesWritesOnlyTheTitle) {
    MotionTable table;
    table.style_defaults = {{0x8000003C, 0x41000003}};
    EXPECT_EQ(render([&](LineSink& sink) {
                  write_per_stance_cycles(build_cycles_by_stance(table), sink);
                  write_modifiers_per_stance(build_modifiers_by_stance(table), sink);
              }),
              "PER-STANCE CYCLES (sorted by substate; classified):\n"
              "MODIFIERS PER STANCE (sorted by substate; classified):\n");
}

// Substate 0x004C is unknown among the cycles above but resolves to Cheer, 0x1300004C, among
// modifiers, so the two sections must not share one lookup order. Only the first of the two
// animations is printed, and a record without animations gets no suffix.
TEST(ModifiersPerStance, ResolvesInTheModifierOrderAndShowsTheFirstAnimation) {
    MotionTable table;
    table.modifiers = {{0x003C1234, record_with_anims(2, {0x0300D569, 0, 29, 30.0f})},
                       {0x003C004C, {}},
                       {0x003D0002, {}}};
    EXPECT_EQ(render([&](LineSink& sink) {
                  write_modifiers_per_stance(build_modifiers_by_stance(table), sink);
              }),
              "MODIFIERS PER STANCE (sorted by substate; classified):\n"
              "  Stance HandCombat (2 modifiers):\n"
              "    [QuickEmote] " + label("Cheer", "0x1300004C") + " (substate 0x004C)\n" +
              "    [Misc] (unknown substate 0x1234) anims=2 anim0=(id=0x0300D569 0..29 @30.0fps)\n"
              "\n"
              "  Stance NonCombat (1 modifiers):\n"
              "    [Misc] (unknown substate 0x0002)\n"
              "\n");
}

// The suffix under test is given a pointer to `record`, so the case must outlive the formatting.
// `what` may contain spaces here, since the name generator below replaces them.
struct SuffixCase {
    const char* what;
    MotionData record;
    bool with_first_anim;
    std::string expected;
};

// An absent vector and a zero vector are different inputs: passing {} gives an empty optional and
// prints nothing, while Vector3{} prints three zeros.
MotionData with_vectors(std::optional<Vector3> velocity, std::optional<Vector3> omega,
                        std::uint8_t bitfield) {
    MotionData record;
    record.velocity = velocity;
    record.omega = omega;
    record.bitfield = bitfield;
    return record;
}

class EntrySuffixTest : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(EntrySuffixTest, JoinsTheFragmentsThatApply) {
    const SuffixCase& c = GetParam();
    EXPECT_EQ(fmt::format("{}", EntrySuffix{&c.record, c.with_first_anim}), c.expected);
}

// Numbers are rounded for display: 29.97 with one decimal gives 30.0. Negative zero keeps its
// sign, and NaN is spelled out. "everything" asks for the first animation but has none, so neither
// anims nor anim0 appears. The pair 0x01 and 0xFE shows that bit 0 alone decides about
// CLEAR_MODIFIERS.
INSTANTIATE_TEST_SUITE_P(
    Records, EntrySuffixTest,
    ::testing::Values(
        SuffixCase{"empty", {}, true, ""},
        SuffixCase{"cycle", record_with_anims(2, {0x0300D569, -1, -71, 29.97f}), false,
                   " anims=2"},
        SuffixCase{"modifier", record_with_anims(2, {0x0300D569, -1, -71, 29.97f}), true,
                   " anims=2 anim0=(id=0x0300D569 -1..-71 @30.0fps)"},
        SuffixCase{"zero velocity", with_vectors(Vector3{}, {}, 0), false,
                   " vel=(0.00,0.00,0.00)"},
        SuffixCase{"omega alone", with_vectors({}, Vector3{NaN, -72.75f, -0.0f}, 0), false,
                   " omega=(NaN,-72.75,-0.00)"},
        SuffixCase{"everything", with_vectors(Vector3{1, 2, 3}, Vector3{4, 5, 6}, 0xFF), true,
                   " vel=(1.00,2.00,3.00) omega=(4.00,5.00,6.00) CLEAR_MODIFIERS"},
        SuffixCase{"bit 0 alone", record_with_bitfield(0x01), false, " CLEAR_MODIFIERS"},
        SuffixCase{"every bit but 0", record_with_bitfield(0xFE), false, ""}),
    [](const auto& instance) {
        std::string name = instance.param.what;
        // Test names may not contain spaces, so "bit 0 alone" becomes bit_0_alone. The cast is
        // needed because isalnum is undefined for negative char values.
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A stance-pair is one command in one stance: DoubleSlashHigh in one stance and AttackHigh4 in
// three make 2 commands and 4 pairs. Commands are ordered by id, so 0x10000121 precedes
// 0x10000186, and the stances in brackets follow their own ids with the unnamed one last. If the
// cycle counted, an AttackMed class would appear.
TEST(AttackRollup, GroupsSwingModifiersByClassThenCommandThenStance) {
    MotionTable table;
    table.modifiers = {
        {0x003C0186, {}},  // AttackHigh4 under HandCombat,
        {0x003E0186, {}},  // SwordCombat
        {0xFFFF0186, {}},  // and an unnamed stance
        {0x003C0121, {}},  // DoubleSlashHigh
        {0x003C0188, {}},  // AttackLow4
        {0x003C0185, {}},  // OffhandKick: no height, no swing
        {0x003C002B, {}},  // 0x1000002B has no name
    };
    table.cycles = {{0x003C0187, {}}};  // AttackMed4, but cycles do not count
    EXPECT_EQ(render([&](LineSink& sink) {
                  write_attack_rollup(build_attack_rollup(table), sink);
              }),
              "ATTACK ROLLUP — swing commands present in MODIFIERS:\n"
              "  AttackHigh: 2 distinct commands across 4 stance-pairs\n"
              "    " + label("DoubleSlashHigh", "0x10000121") + "  in [HandCombat]\n" +
              "    " + label("AttackHigh4", "0x10000186") + "  in [HandCombat, SwordCombat, ?]\n" +
              "  AttackLow: 1 distinct commands across 1 stance-pairs\n"
              "    " + label("AttackLow4", "0x10000188") + "  in [HandCombat]\n" +
              "\n");
}

// The modifiers are not empty, but neither a kick nor a substate that is no attack makes a class,
// so no heading with zero counts is written.
TEST(AttackRollup, WithoutSwingsWritesTheTitleAndAnEmptyLine) {
    MotionTable table;
    table.modifiers = {{0x003C0185, {}}, {0x003C0003, {}}};
    EXPECT_EQ(render([&](LineSink& sink) {
                  write_attack_rollup(build_attack_rollup(table), sink);
              }),
              "ATTACK ROLLUP — swing commands present in MODIFIERS:\n\n");
}

// This section counts the inner destinations, where the header counts outer keys: 0x003C0003 with
// two and 0x003C0012 with one add up to 3 for HandCombat. An outer group with no destinations
// still lists its stance with 0. The unnamed stance shows the id rebuilt from the key's high half,
// 0xBA7B becoming 0x8000BA7B.
TEST(LinksByStance, AddsUpOuterGroupsOfAStanceAndKeepsEmptyOnes) {
    MotionTable table;
    table.links = {{0x003C0003, {{0x0186, {}}, {0x0187, {}}}},
                   {0x003C0012, {{0x0003, {}}}},
                   {0x00470003, {}},
                   {0xBA7B0001, {{0x0001, {}}}}};
    EXPECT_EQ(render([&](LineSink& sink) {
                  write_links_by_stance(build_links_by_stance(table), sink);
              }),
              "LINKS BY STANCE — outgoing transition count per stance:\n"
              "  " + label("HandCombat", "0x8000003C") + " — 3 link destinations\n" +
              "  " + label("ThrownWeaponCombat", "0x80000047") + " — 0 link destinations\n" +
              "  " + label("(unknown)", "0x8000BA7B") + " — 1 link destinations\n" +
              "\n");
}

// The "Found" line is written even for zero links, so this section is never just a title.
TEST(SwingLinks, EmptyLinksFindNothing) {
    EXPECT_EQ(render([](LineSink& sink) {
                  write_swing_links(collect_swing_links(MotionTable{}), sink);
              }),
              "SWING LINKS — link entries whose to_substate resolves to an attack:\n"
              "  Found 0 swing/magic link entries\n"
              "\n");
}

// Six of the eight links are selected: four from HandCombat and one each from the other two
// stances. Only the low 16 bits of a destination key name the command, so 0x00000186 and
// 0x00020186 are separate rows for the same AttackHigh4.
TEST(SwingLinks, SelectsSwingsAndGesturesAndGroupsThemByStanceThenClass) {
    MotionTable table;
    table.links = {
        {0x003C0003,
         {
             {0x00000186, record_with_anims(2, {0x03000001, 0, 24, 30.0f})},
             {0x00020186, record_with_anims(1, {0x03000002, -5, 7, 29.97f})},  // high half ignored
             {0x00010184, {}},  // OffhandTripleThrustHigh: longer than its pad
             {0x0000002B, {}},  // MagicBlast, a gesture
             {0x0000001E, {}},  // 0x1000001E has no name, 0x4000001E is Aim: not selected
             {0x00000185, {}},  // OffhandKick: no height, not selected
         }},
        {0x003D0004, {{0x0188, {}}}},  // from Stop, named only under 0x40000000
        {0xFFFF004C, {{0x0188, record_with_anims(1, {0x0300ABCD, -1, 5, NaN})}}},
        {0x003E0003, {}},
    };
    // The command column is 22 wide; OffhandTripleThrustHigh has 23 characters, is not cut, and so
    // touches its id. Links without animations still get a row, with zeros and n=0, and an unnamed
    // source substate shows as "?".
    const std::string expected =
        "SWING LINKS — link entries whose to_substate resolves to an attack:\n"
        "  Found 6 swing/magic link entries\n"
        "  HandCombat / MagicGesture: 1 entries\n"
        "    from                Ready(0x0003)  →  MagicBlast            (0x4000002B)  "
        "anim=0x00000000 0..0 @0.0fps n=0\n"
        "  HandCombat / AttackHigh: 3 entries\n"
        "    from                Ready(0x0003)  →  AttackHigh4           (0x10000186)  "
        "anim=0x03000001 0..24 @30.0fps n=2\n"
        "    from                Ready(0x0003)  →  AttackHigh4           (0x10000186)  "
        "anim=0x03000002 -5..7 @30.0fps n=1\n"
        "    from                Ready(0x0003)  →  OffhandTripleThrustHigh(0x10000184)  "
        "anim=0x00000000 0..0 @0.0fps n=0\n"
        "  NonCombat / AttackLow: 1 entries\n"
        "    from                 Stop(0x0004)  →  AttackLow4            (0x10000188)  "
        "anim=0x00000000 0..0 @0.0fps n=0\n"
        "  ? / AttackLow: 1 entries\n"
        "    from                    ?(0x004C)  →  AttackLow4            (0x10000188)  "
        "anim=0x0300ABCD -1..5 @NaNfps n=1\n"
        "\n";
    const std::string actual = render([&](LineSink& sink) {
        write_swing_links(collect_swing_links(table), sink);
    });
    // Rows within a group follow the hash maps' order.
    EXPECT_EQ(report_difference(actual, expected), std::nullopt) << actual;
}

// The parameter is the number of links, all of which land in one group.
class SwingRowCapTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SwingRowCapTest, ShowsAtMost50RowsAndCountsTheRest) {
    const std::size_t links = GetParam();
    MotionTable table;
    MotionDataMap& destinations = table.links[0x003C0003];
    // The index goes into the high half, which the section ignores, so the keys differ while every
    // link resolves to AttackHigh4. For i = 2 the key is 0x00020186. Without the shift the links
    // would overwrite one another in the map.
    for (std::uint32_t i = 0; i < links; ++i) destinations[(i << 16) | 0x0186] = {};
    const std::string text = render([&](LineSink& sink) {
        write_swing_links(collect_swing_links(table), sink);
    });

    // All records are empty and share one source, so all rows are identical. The map's order
    // cannot show, and the text can be compared exactly.
    const std::string row =
        "    from                Ready(0x0003)  →  AttackHigh4           (0x10000186)  "
        "anim=0x00000000 0..0 @0.0fps n=0\n";
    std::string expected =
        "SWING LINKS — link entries whose to_substate resolves to an attack:\n"
        "  Found " + std::to_string(links) + " swing/magic link entries\n" +
        "  HandCombat / AttackHigh: " + std::to_string(links) + " entries\n";
    // The heading keeps the full count while the rows stop at the cap: 120 links give 50 rows and
    // "... and 70 more".
    for (std::size_t i = 0; i < std::min(links, SWING_ROW_CAP); ++i) expected += row;
    if (links > SWING_ROW_CAP) {
        expected += "    ... and " + std::to_string(links - SWING_ROW_CAP) + " more\n";
    }
    expected += "\n";
    EXPECT_EQ(text, expected);
}

// 50 and 51 sit on either side of the cap: 50 shows every row with no closing count, 51 shows 50
// rows and "... and 1 more".
INSTANTIATE_TEST_SUITE_P(GroupSizes, SwingRowCapTest, ::testing::Values(1, 50, 51, 120));

// The total of 5 is three cycles plus two modifiers, and 0x01, 0xFF and the modifier's 0x01 make
// the 3 set. The link's record has the bit too; counting it would give 4/6.
TEST(ModifierFlagCensus, CountsBitZeroOfCyclesAndModifiersOnly) {
    MotionTable table;
    table.cycles = {{1, record_with_bitfield(0x01)},
                    {2, record_with_bitfield(0xFF)},
                    {3, record_with_bitfield(0xFE)}};
    table.modifiers = {{1, record_with_bitfield(0x01)}, {2, {}}};
    table.links = {{1, {{1, record_with_bitfield(0x01)}}}};
    EXPECT_EQ(render([&](LineSink& sink) { write_modifier_flag_census(table, sink); }),
              "CLEAR_MODIFIERS flag (bitfield bit 0): 3/5 MotionData entries set\n");
}

// Fixes the order of the sections and the rule line at both ends. The empty maps also show where
// empty lines belong: the two per-stance titles and the rollup title stand together with none
// between them.
TEST(Report, OfFourEmptyMapsHasEveryTitle) {
    MotionTable table;
    table.id = 0x09000001;
    table.default_style = 0x8000003D;
    EXPECT_EQ(render([&](LineSink& sink) { write_report(table, sink); }),
              "====================================================================\n"
              "Motion table 0x09000001 (human character) — default_style 0x8000003D (NonCombat)\n"
              "  style_defaults: 0 entries\n"
              "  cycles:         0 entries\n"
              "  modifiers:      0 entries\n"
              "  links:          0 outer groups\n"
              "\n"
              "STYLE DEFAULTS — every stance's default substate (post-equip pose):\n"
              "\n"
              "STANCES present in cycles + style_defaults: 0 distinct\n"
              "\n"
              "PER-STANCE CYCLES (sorted by substate; classified):\n"
              "MODIFIERS PER STANCE (sorted by substate; classified):\n"
              "ATTACK ROLLUP — swing commands present in MODIFIERS:\n"
              "\n"
              "LINKS BY STANCE — outgoing transition count per stance:\n"
              "\n"
              "SWING LINKS — link entries whose to_substate resolves to an attack:\n"
              "  Found 0 swing/magic link entries\n"
              "\n"
              "CLEAR_MODIFIERS flag (bitfield bit 0): 0/0 MotionData entries set\n"
              "====================================================================\n");
}

}  // namespace
}  // namespace motion_table_report::testing
