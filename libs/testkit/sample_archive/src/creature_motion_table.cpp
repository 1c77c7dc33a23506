// SPDX-License-Identifier: MIT
#include "creature_motion_table.hpp"

#include "motion_commands.hpp"
#include "motion_records.hpp"
#include <marrowvale_test_support/seeded_random.hpp>

#include <vector>

namespace marrowvale_sample_archive {

using marrowvale_test_support::derive_seed;
using marrowvale_test_support::SeededRandom;

using namespace motion_commands;

// Builds one creature's table stance by stance: a style default, cycles for the basic states,
// swings and an optional jump as modifiers, then the links between them. Every choice comes from
// one random sequence seeded by the seed and the id, so adding, removing or reordering a draw
// changes the tables that follow from it. Within a stance the links come last because they read
// the states and swings chosen before.
MotionTable creature_motion_table(std::uint32_t id, std::uint64_t seed) {
    SeededRandom random(derive_seed(seed, id));
    // Each creature's clips in a range of their own, above the human's.
    RecordMaker records(random, 0x0301'0000 + (id & 0xFF) * 0x400);

    std::vector<std::uint32_t> stances = {HAND_COMBAT, NON_COMBAT};
    if (random.percent(40)) stances.push_back(MAGIC);
    if (random.percent(25)) stances.push_back(SWORD_COMBAT);

    MotionTable table;
    table.id = id;
    // Either choice is valid, because both of these stances are in the list for every creature.
    table.default_style = random.percent(50) ? NON_COMBAT : HAND_COMBAT;
    // One draw sets all linear speeds: 20 gives a walk of 2.0, a run of 6.0 and a sidestep of 1.0.
    const float walk = static_cast<float>(random.between(8, 40)) / 10.0f;
    const float turn = static_cast<float>(random.between(6, 20)) / 10.0f;

    for (std::uint32_t stance : stances) {
        table.style_defaults[stance] = READY_COMMAND;
        std::vector<std::uint32_t> states = {READY,      WALK_FORWARD, RUN_FORWARD,
                                             TURN_RIGHT, TURN_LEFT,    FALLING};
        if (random.percent(60)) states.push_back(SIDE_STEP_RIGHT);
        if (stance == NON_COMBAT) states.push_back(SLEEPING);
        for (std::uint32_t state : states) {
            std::optional<Vector3> velocity;
            std::optional<Vector3> omega;
            if (state == WALK_FORWARD) velocity = Vector3{0, walk, 0};
            if (state == RUN_FORWARD) velocity = Vector3{0, walk * 3, 0};
            if (state == SIDE_STEP_RIGHT) velocity = Vector3{walk / 2, 0, 0};
            if (state == TURN_RIGHT) omega = Vector3{0, 0, -turn};
            if (state == TURN_LEFT) omega = Vector3{0, 0, turn};
            table.cycles[table_key(stance, state)] =
                records.record(1, velocity, omega, records.bitfield(30));
        }
        // DEAD stays out of the states list, so it gets a cycle but no links in either direction.
        if (stance == NON_COMBAT) table.cycles[table_key(stance, DEAD)] = records.record(1);

        std::vector<std::uint32_t> swings;
        if (stance != NON_COMBAT) {
            const auto count = static_cast<std::uint32_t>(random.between(2, 12));
            for (std::uint32_t i = 0; i < count; ++i) {
                // The same swing can be picked twice. Its later modifier and links replace the
                // earlier ones, so a stance may end with fewer swings than count.
                swings.push_back(random.pick(swing_substates()));
            }
            for (std::uint32_t swing : swings) {
                table.modifiers[table_key(stance, swing)] =
                    records.record(records.few_anims(), {}, {}, records.bitfield(30));
            }
        }
        if (random.percent(50)) {
            table.modifiers[table_key(stance, JUMP)] =
                records.record(1, Vector3{0, 0, walk}, {}, records.bitfield(40));
        }

        for (std::uint32_t from : states) {
            auto& targets = table.links[table_key(stance, from)];
            for (std::uint32_t to : states) {
                // Ready is the hub: with six states it links to the other five, and each of those
                // links only back to it.
                if (to != from && (from == READY || to == READY)) targets[to] = records.record(1);
            }
            if (from == READY || from == WALK_FORWARD) {
                for (std::uint32_t swing : swings) targets[swing] = records.record(1);
            }
        }
    }
    return table;
}

}  // namespace marrowvale_sample_archive
