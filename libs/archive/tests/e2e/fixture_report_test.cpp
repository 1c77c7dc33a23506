// SPDX-License-Identifier: MIT
// The report on a table made here (e2e_archives.cpp), checked for what the table fixes: the
// counts, the order of the sections, chosen lines of each section, and the closing rule.

#include "inspect_case_table.hpp"

namespace marrowvale_e2e {
namespace {

const std::string CENSUS_LINE = "CLEAR_MODIFIERS flag (bitfield bit 0): 2/6 MotionData entries set";

const InspectCase REPORT_CASES[] = {
    {
        .name = "fixture_table",
        .archive = archive_with_report_fixture,
        .arguments = {std::string(INSPECTION), "--exact", "--nocapture"},
        .exit_status = 0,
        .err =
            {
                begins_with_lines({
                    RULE,
                    // One line, in two pieces to fit.
                    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                    "Motion table 0x09000001 (human character) — default_style 0x8000003D "
                    "(NonCombat)",
                    "  style_defaults: 3 entries",
                    "  cycles:         3 entries",
                    "  modifiers:      3 entries",
                    "  links:          2 outer groups",
                    "",
                    "STYLE DEFAULTS — every stance's default substate (post-equip pose):",
                }),
                has_lines_in_order({
                    "STYLE DEFAULTS — every stance's default substate (post-equip pose):",
                    "STANCES present in cycles + style_defaults: 3 distinct",
                    "PER-STANCE CYCLES (sorted by substate; classified):",
                    "MODIFIERS PER STANCE (sorted by substate; classified):",
                    "ATTACK ROLLUP — swing commands present in MODIFIERS:",
                    "LINKS BY STANCE — outgoing transition count per stance:",
                    "SWING LINKS — link entries whose to_substate resolves to an attack:",
                    "  Found 2 swing/magic link entries",
                    CENSUS_LINE,
                }),
                // Style defaults: a named pair, and a pair with no names at all.
                has_line("  HandCombat                       0x8000003C  →  "
                         "Ready                            0x41000003"),
                has_line("  (unknown)                        0x80001234  →  "
                         "(unknown)                        0xDEADBEEF"),
                // Census: a stance known only by its style default; none known by modifiers.
                has_line("  (unknown)                        0x80001234 — 0 cycle entries"),
                has_line("  HandCombat                       0x8000003C — 2 cycle entries"),
                lacks("0x8000003E — "),
                // Cycles sorted by substate, one of them unnamed; a velocity; the flag.
                has_lines_in_order({
                    "  Stance HandCombat (2 cycles):",
                    "    [Posture] Ready                            0x41000003 (substate 0x0003) "
                    "vel=(1.50,-2.25,0.00)",
                    "    [Misc] (unknown substate 0x1234, raw key 0x003C1234)",
                }),
                has_line("    [Posture] Ready                            0x41000003 (substate "
                         "0x0003) anims=1 CLEAR_MODIFIERS"),
                // Modifiers: the first animation; Cheer, resolved among modifiers only.
                has_line("    [AttackHigh] AttackHigh4                      0x10000186 (substate "
                         "0x0186) anims=1 anim0=(id=0x03000186 -1..24 @30.0fps)"),
                has_line("    [QuickEmote] Cheer                            0x1300004C (substate "
                         "0x004C)"),
                // Attack rollup: one swing under two stances, no empty classes.
                has_lines_in_order({
                    "  AttackHigh: 1 distinct commands across 2 stance-pairs",
                    "    AttackHigh4                      0x10000186  in [HandCombat, SwordCombat]",
                }),
                lacks("  AttackMedium: "),
                lacks("  AttackLow: "),
                // Links: a stance whose only group is empty; OffhandKick counted, not selected.
                has_line("  HandCombat                       0x8000003C — 3 link destinations"),
                has_line("  NonCombat                        0x8000003D — 0 link destinations"),
                has_lines_in_order({
                    "  HandCombat / MagicGesture: 1 entries",
                    "    from                Ready(0x0003)  →  "
                    "MagicBlast            (0x4000002B)  "
                    "anim=0x00000000 0..0 @0.0fps n=0",
                    "  HandCombat / AttackHigh: 1 entries",
                    "    from                Ready(0x0003)  →  "
                    "AttackHigh4           (0x10000186)  "
                    "anim=0x03000A01 0..24 @30.0fps n=2",
                }),
                lacks("OffhandKick"),
                ends_with_lines({"", CENSUS_LINE, RULE}),
            },
        .out = {has_line(passed(INSPECTION)), has_line("1 passed, 0 failed")},
    },
};

INSTANTIATE_TEST_SUITE_P(FixtureReport, InspectProgram, ::testing::ValuesIn(REPORT_CASES),
                         case_name);

}  // namespace
}  // namespace marrowvale_e2e
