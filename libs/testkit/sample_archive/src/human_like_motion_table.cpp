// SPDX-License-Identifier: MIT
#include <marrowvale_sample_archive/sample_archive.hpp>

#include "motion_commands.hpp"
#include "motion_records.hpp"
#include <marrowvale_test_support/seeded_random.hpp>

#include <algorithm>
#include <map>
#include <vector>

namespace marrowvale_sample_archive {

using marrowvale_test_support::derive_seed;
using marrowvale_test_support::SeededRandom;

namespace {

using namespace motion_commands;
using marrowvale_dat::file_type::motion_table::MotionDataMap;

// Generates a large motion table from a fixed list of stances and a seed. Each stance's kind
// selects its speeds and which motions it gets, while random draws decide the optional ones.
// Cycles and modifiers are made first and leave behind, per stance, the states and swings that
// exist; the links are then built from those two lists. A last step adds irregular groups. The
// draws share one sequence, so their order is part of the result: moving a call or adding a stance
// changes the records after it.
enum class StanceKind : std::uint8_t { Peaceful, Melee, Missile, Spellcasting, Grazing };

// One row of the stance list. The kind decides which motions the builder adds, and every_swing
// replaces the random choice of swings with the full set.
struct StancePlan {
    std::uint32_t stance;
    StanceKind kind;
    std::uint32_t style_default;  // 0: the stance has none
    bool every_swing;             // holds every swing, from several states
};

// A human's stances. One stance without a default and two with unusual ones, as tables that grew
// over years have; SwordCombat knows every swing, so one swing group runs long.
constexpr StancePlan STANCES[] = {
    {HAND_COMBAT, StanceKind::Melee, READY_COMMAND, false},
    {NON_COMBAT, StanceKind::Peaceful, READY_COMMAND, false},
    {SWORD_COMBAT, StanceKind::Melee, READY_COMMAND, true},
    {BOW_COMBAT, StanceKind::Missile, READY_COMMAND, false},
    {SWORD_SHIELD_COMBAT, StanceKind::Melee, READY_COMMAND, false},
    {CROSSBOW_COMBAT, StanceKind::Missile, READY_COMMAND, false},
    {SLING_COMBAT, StanceKind::Missile, READY_COMMAND, false},
    {TWO_HANDED_SWORD_COMBAT, StanceKind::Melee, READY_COMMAND, false},
    {TWO_HANDED_STAFF_COMBAT, StanceKind::Melee, READY_COMMAND, false},
    {DUAL_WIELD_COMBAT, StanceKind::Melee, READY_COMMAND, false},
    {THROWN_WEAPON_COMBAT, StanceKind::Missile, READY_COMMAND, false},
    {GRAZE, StanceKind::Grazing, 0, false},
    {MAGIC, StanceKind::Spellcasting, READY_COMMAND, false},
    {BOW_NO_AMMO, StanceKind::Melee, READY_COMMAND, false},
    {CROSSBOW_NO_AMMO, StanceKind::Melee, READY_COMMAND, false},
    {ATLATL_COMBAT, StanceKind::Missile, CROUCH_COMMAND, false},
    {THROWN_SHIELD_COMBAT, StanceKind::Missile, AT_EASE_STATE_COMMAND, false},
};

// Speeds in metres and radians per second; a drawn weapon slows the walk.
struct Pace {
    float walk;
    // Held as a positive speed; add_cycles negates it, as it does the right turn and the left
    // sidestep.
    float backwards;
    float run;
    float sidestep;
    float turn;
};

// The same pace serves a stance's cycles and its turning modifiers, so both turn at one rate.
Pace pace_of(StanceKind kind) {
    switch (kind) {
        case StanceKind::Peaceful: return {3.12f, 2.4f, 11.7f, 1.25f, 1.5f};
        case StanceKind::Melee: return {2.9f, 2.2f, 11.0f, 1.25f, 1.5f};
        case StanceKind::Missile: return {2.6f, 2.0f, 10.2f, 1.1f, 1.2f};
        case StanceKind::Spellcasting: return {3.0f, 2.3f, 11.2f, 1.25f, 1.5f};
        case StanceKind::Grazing: return {1.1f, 0.8f, 4.5f, 0.6f, 0.9f};
    }
    // Reached only by a value outside the enumerators, which would get zero for every speed.
    return {};
}

// Decides who gets swings. The two stances without ammunition count as Melee, so they are
// included.
bool fights(StanceKind kind) { return kind == StanceKind::Melee || kind == StanceKind::Missile; }

// Holds the state of a single run. build() gives its table away, so each table needs a builder of
// its own.
class HumanTableBuilder {
public:
    explicit HumanTableBuilder(std::uint64_t seed)
        : random_(derive_seed(seed, HUMAN_MOTION_TABLE_ID)), records_(random_, 0x0300'0001) {}

    MotionTable build();

private:
    void add_style_defaults();
    void add_cycles(const StancePlan& plan);
    void add_modifiers(const StancePlan& plan);
    void add_links(const StancePlan& plan);
    void add_odd_links();

    void cycle(std::uint32_t stance, std::uint32_t substate, std::optional<Vector3> velocity,
               std::optional<Vector3> omega, std::uint32_t clear_percent);
    void modifier(std::uint32_t stance, std::uint32_t substate, std::optional<Vector3> velocity,
                  std::optional<Vector3> omega, std::uint32_t clear_percent);
    // A transition to `substate`, keyed by its low half or now and then by its whole command id.
    void link(MotionDataMap& targets, std::uint32_t substate, std::uint32_t whole_key_percent);
    MotionDataMap& links_from(std::uint32_t stance, std::uint32_t substate);

    // Must stay declared before records_: members are initialised in declaration order, and
    // records_ is constructed from this generator.
    SeededRandom random_;
    RecordMaker records_;
    MotionTable table_;
    // Per stance: the cycles a transition may start from, and the swings its modifiers hold.
    std::map<std::uint32_t, std::vector<std::uint32_t>> link_sources_;
    // Filled in the order of swing_substates(). add_links runs a binary search on these lists, so
    // that order has to be ascending.
    std::map<std::uint32_t, std::vector<std::uint32_t>> swings_;
};

// add_links reads what add_cycles and add_modifiers recorded for the same stance, so it must run
// after both. With empty lists it would produce no links at all.
MotionTable HumanTableBuilder::build() {
    table_.id = HUMAN_MOTION_TABLE_ID;
    table_.default_style = NON_COMBAT;
    add_style_defaults();
    for (const StancePlan& plan : STANCES) {
        add_cycles(plan);
        add_modifiers(plan);
    }
    for (const StancePlan& plan : STANCES) add_links(plan);
    add_odd_links();
    // A member is not moved implicitly on return, so without std::move the whole table would be
    // copied.
    return std::move(table_);
}

void HumanTableBuilder::add_style_defaults() {
    for (const StancePlan& plan : STANCES) {
        // A stance without a default gets no entry at all, rather than an entry of 0.
        if (plan.style_default != 0) table_.style_defaults[plan.stance] = plan.style_default;
    }
    // A stance that keeps its default although its motions are gone.
    table_.style_defaults[UNUSED_COMBAT] = READY_COMMAND;
}

void HumanTableBuilder::cycle(std::uint32_t stance, std::uint32_t substate,
                              std::optional<Vector3> velocity, std::optional<Vector3> omega,
                              std::uint32_t clear_percent) {
    // Three cycles in four have one animation and the rest have two.
    const std::uint32_t anims = random_.percent(75) ? 1 : 2;
    table_.cycles[table_key(stance, substate)] =
        records_.record(anims, velocity, omega, records_.bitfield(clear_percent));
}

// Like cycle(), but with the animation count left to few_anims(). In both, a second call for the
// same stance and substate replaces the first record.
void HumanTableBuilder::modifier(std::uint32_t stance, std::uint32_t substate,
                                 std::optional<Vector3> velocity, std::optional<Vector3> omega,
                                 std::uint32_t clear_percent) {
    table_.modifiers[table_key(stance, substate)] =
        records_.record(records_.few_anims(), velocity, omega, records_.bitfield(clear_percent));
}

void HumanTableBuilder::add_cycles(const StancePlan& plan) {
    const std::uint32_t stance = plan.stance;
    const Pace pace = pace_of(plan.kind);
    // References into a std::map stay valid while other stances are added, and this one outlives
    // the calls below.
    std::vector<std::uint32_t>& sources = link_sources_[stance];
    // Adds a cycle and also registers it as a state that transitions start from. Motions added
    // with plain cycle() play in a loop but get no link group from add_links.
    auto source = [&](std::uint32_t substate, std::optional<Vector3> velocity,
                      std::optional<Vector3> omega, std::uint32_t clear_percent) {
        cycle(stance, substate, velocity, omega, clear_percent);
        sources.push_back(substate);
    };

    // Every stance registers Ready, which add_links relies on for its stance changes and for its
    // fullest set of targets.
    source(READY, {}, {}, 5);
    source(WALK_FORWARD, Vector3{0, pace.walk, 0}, {}, 30);
    source(WALK_BACKWARDS, Vector3{0, -pace.backwards, 0}, {}, 20);
    source(RUN_FORWARD, Vector3{0, pace.run, 0}, {}, 20);
    // Same speed as the ordinary run; only the substate and the last argument differ.
    source(HOLD_RUN, Vector3{0, pace.run, 0}, {}, 10);
    source(TURN_RIGHT, {}, Vector3{0, 0, -pace.turn}, 50);
    source(TURN_LEFT, {}, Vector3{0, 0, pace.turn}, 50);
    source(SIDE_STEP_RIGHT, Vector3{pace.sidestep, 0, 0}, {}, 50);
    source(SIDE_STEP_LEFT, Vector3{-pace.sidestep, 0, 0}, {}, 50);
    source(FALLING, {}, {}, 30);
    if (random_.percent(30)) cycle(stance, HOLD_SIDESTEP, Vector3{pace.sidestep, 0, 0}, {}, 40);
    if (random_.percent(60)) cycle(stance, INTERPOLATING, {}, {}, 0);
    if (random_.percent(75)) cycle(stance, JUMP_CHARGING, {}, {}, 40);

    const bool peaceful = plan.kind == StanceKind::Peaceful;
    for (std::uint32_t posture : {CROUCH, SITTING, SLEEPING}) {
        // A peaceful stance has all three postures and makes no draw for them, because the
        // condition stops at the first operand. Other stances get each one with a 35 percent
        // chance.
        if (peaceful || random_.percent(35)) source(posture, {}, {}, 80);
    }
    switch (plan.kind) {
        case StanceKind::Peaceful:
            // FALLEN and DEAD are cycles only, so add_links starts nothing from them.
            // add_odd_links later uses NON_COMBAT's DEAD for an empty group.
            cycle(stance, FALLEN, {}, {}, 0);
            cycle(stance, DEAD, {}, {}, 0);
            for (std::uint32_t chore : CHORES) cycle(stance, chore, {}, {}, 60);
            for (std::uint32_t state : state_emote_substates()) source(state, {}, {}, 100);
            // Quick emotes held as cycles: named only among modifiers' class bytes.
            cycle(stance, CHEER, {}, {}, 0);
            // Takes the five emotes at positions 1 to 5 and leaves out the first, so the list must
            // hold at least six.
            for (std::uint32_t emote : quick_emote_substates().subspan(1, 5)) {
                cycle(stance, emote, {}, {}, 0);
            }
            cycle(stance, UNNAMED_SUBSTATES[3], {}, {}, 0);
            break;
        case StanceKind::Missile:
            cycle(stance, RELOAD, {}, {}, 20);
            if (random_.percent(70)) cycle(stance, UNLOAD, {}, {}, 20);
            for (std::uint32_t aim : aim_substates()) {
                // Level aim is the one aim every missile stance has, and the only one that
                // transitions start from. Each other aim is present with an 85 percent chance.
                if (aim == AIM_LEVEL) {
                    source(aim, {}, {}, 10);
                } else if (random_.percent(85)) {
                    cycle(stance, aim, {}, {}, 10);
                }
            }
            break;
        case StanceKind::Spellcasting:
            cycle(stance, CAST_SPELL, {}, {}, 30);
            for (std::uint32_t use : MAGIC_ITEM_USES) cycle(stance, use, {}, {}, 30);
            for (std::uint32_t gesture : magic_gesture_substates()) {
                cycle(stance, gesture, {}, {}, 40);
            }
            break;
        case StanceKind::Melee:
        case StanceKind::Grazing: break;
    }
    // Swings that loop, such as a flurry held down.
    if (fights(plan.kind)) {
        // Both picks come from the full list, not from the stance's own swings, and may hit the
        // same one, in which case a single cycle remains. Neither is entered in swings_.
        const std::span<const std::uint32_t> swings = swing_substates();
        if (random_.percent(40)) cycle(stance, random_.pick(swings), {}, {}, 0);
        if (random_.percent(20)) cycle(stance, random_.pick(swings), {}, {}, 0);
    }
}

void HumanTableBuilder::add_modifiers(const StancePlan& plan) {
    const std::uint32_t stance = plan.stance;
    const Pace pace = pace_of(plan.kind);
    if (random_.percent(85)) modifier(stance, TURN_RIGHT, {}, Vector3{0, 0, -pace.turn}, 0);
    if (random_.percent(85)) modifier(stance, TURN_LEFT, {}, Vector3{0, 0, pace.turn}, 0);
    if (random_.percent(70)) modifier(stance, JUMP, Vector3{0, 0, 4.5f}, {}, 40);

    if (fights(plan.kind)) {
        std::vector<std::uint32_t>& swings = swings_[stance];
        for (std::uint32_t swing : swing_substates()) {
            // With every_swing set the draw is skipped and each swing is taken; otherwise about a
            // third of them are.
            if (plan.every_swing || random_.percent(35)) {
                modifier(stance, swing, {}, {}, 35);
                swings.push_back(swing);
            }
        }
        // A kick: an attack word without a height, so an action rather than a swing.
        if (plan.kind == StanceKind::Melee && random_.percent(40)) {
            // Not entered in swings_, so add_links does not treat it as one of the stance's
            // swings.
            modifier(stance, OFFHAND_KICK, {}, {}, 35);
        }
    }
    // The stance test comes before the Spellcasting test and singles out HAND_COMBAT, which is
    // otherwise a Melee stance. The remaining fighting stances and the grazing one fall through to
    // 0.
    const std::uint32_t emote_percent = plan.kind == StanceKind::Peaceful       ? 100
                                        : stance == HAND_COMBAT                 ? 50
                                        : plan.kind == StanceKind::Spellcasting ? 25
                                                                                : 0;
    for (std::uint32_t emote : quick_emote_substates()) {
        if (random_.percent(emote_percent)) modifier(stance, emote, {}, {}, 55);
    }
    if (plan.kind == StanceKind::Peaceful) {
        // The unnamed substates are spread over the table's parts: 0 and 2 are modifiers here, 3
        // is a cycle, 4 is a modifier of some melee stances, and 1 appears only as the key of an
        // empty link group.
        modifier(stance, UNNAMED_SUBSTATES[0], {}, {}, 0);
        modifier(stance, UNNAMED_SUBSTATES[2], {}, {}, 0);
    }
    if (plan.kind == StanceKind::Melee && random_.percent(15)) {
        modifier(stance, UNNAMED_SUBSTATES[4], {}, {}, 0);
    }
}

// Indexing creates the group when it is missing, so merely calling this adds an empty one. Callers
// finish with one group's reference before asking for the next.
MotionDataMap& HumanTableBuilder::links_from(std::uint32_t stance, std::uint32_t substate) {
    return table_.links[table_key(stance, substate)];
}

void HumanTableBuilder::link(MotionDataMap& targets, std::uint32_t substate,
                             std::uint32_t whole_key_percent) {
    // The two key forms are different map keys. A target linked twice is replaced if both draws
    // agree on the form, and otherwise appears under both.
    const std::uint32_t key = random_.percent(whole_key_percent) ? command_of(substate) : substate;
    const std::uint32_t roll = random_.below(100);
    // Rolls 0 to 14 give no animation, 15 to 79 give one and 80 to 99 give two, which is 15, 65
    // and 20 percent.
    const std::uint32_t anims = roll < 15 ? 0 : roll < 80 ? 1 : 2;
    targets[key] = records_.record(anims, {}, {}, records_.bitfield(4));
}

void HumanTableBuilder::add_links(const StancePlan& plan) {
    const std::uint32_t stance = plan.stance;
    const std::vector<std::uint32_t>& sources = link_sources_[stance];
    // Stances that do not fight have no list yet; indexing creates an empty one.
    const std::vector<std::uint32_t>& swings = swings_[stance];
    const std::span<const std::uint32_t> state_emotes = state_emote_substates();
    // The binary search needs state_emote_substates() in ascending order. Only a peaceful stance
    // has such emotes among its sources.
    auto is_state_emote = [&](std::uint32_t substate) {
        return std::binary_search(state_emotes.begin(), state_emotes.end(), substate);
    };

    for (std::uint32_t from : sources) {
        MotionDataMap& targets = links_from(stance, from);
        const bool from_ready = from == READY;
        const bool moving = from == WALK_FORWARD || from == RUN_FORWARD;
        const bool hurried = from == HOLD_RUN || from == WALK_BACKWARDS || from == FALLING;

        // Between the stance's own states: every state from Ready and back, a few others.
        for (std::uint32_t to : sources) {
            if (to == from) continue;
            const bool emote_pair = is_state_emote(from) || is_state_emote(to);
            // Pairs that include Ready are linked without a draw. Emotes connect to other states
            // only through Ready, and the remaining pairs get a 40 percent chance.
            if (from_ready || to == READY || (!emote_pair && random_.percent(40))) {
                link(targets, to, 20);
            }
        }

        // Into the stance's swings: all of them from Ready, many on the move.
        if (fights(plan.kind)) {
            // The first matching row wins. In SwordCombat, Ready, walking and running all reach
            // 100, so each links to every swing; in other fighting stances the two moving states
            // reach 55.
            const std::uint32_t reach = from_ready                   ? 100
                                        : moving && plan.every_swing ? 100
                                        : moving                     ? 55
                                        : hurried                    ? 45
                                                                     : 15;
            for (std::uint32_t swing : swings) {
                if (random_.percent(reach)) link(targets, swing, 25);
            }
            // A few into swings the stance has no modifier for.
            for (std::uint32_t swing : swing_substates()) {
                // Skips swings already handled above. In a stance that holds every swing, nothing
                // is left for this loop.
                if (std::binary_search(swings.begin(), swings.end(), swing)) continue;
                if (random_.percent(from_ready ? 4 : 1)) link(targets, swing, 25);
            }
        }

        // Spell gestures: a caster's from anywhere, a few from a peaceful Ready.
        std::uint32_t gesture_reach = 0;
        if (plan.kind == StanceKind::Spellcasting) {
            // Reads as a chain: 100 from Ready, otherwise 60 from a moving or hurried state,
            // otherwise 15.
            gesture_reach = from_ready ? 100 : moving || hurried ? 60 : 15;
        } else if (plan.kind == StanceKind::Peaceful && from_ready) {
            gesture_reach = 35;
        }
        for (std::uint32_t gesture : magic_gesture_substates()) {
            if (random_.percent(gesture_reach)) link(targets, gesture, 10);
        }

        // Everything below belongs to Ready alone, so other states cannot change stance directly.
        if (!from_ready) continue;
        // Changing stance: the whole stance id is the target.
        if (plan.kind == StanceKind::Peaceful) {
            for (const StancePlan& other : STANCES) {
                // Written without link(), because the key must be the whole stance id and not a
                // randomly chosen form. The peaceful stance gets one such link to each of the
                // other 16.
                if (other.stance != stance) targets[other.stance] = records_.record(1);
            }
            for (std::uint32_t emote : quick_emote_substates()) link(targets, emote, 60);
            for (std::uint32_t chore : CHORES) link(targets, chore, 20);
        } else {
            // Other stances lead only back to NON_COMBAT, which makes it the hub: going from
            // HAND_COMBAT to SWORD_COMBAT takes two links.
            targets[NON_COMBAT] = records_.record(records_.few_anims());
        }
        if (plan.kind == StanceKind::Missile) {
            link(targets, RELOAD, 20);
            for (std::uint32_t aim : aim_substates()) {
                // AIM_LEVEL was already linked as one of the stance's states, so drawing it here
                // replaces that link or adds it under the other key form.
                if (random_.percent(30)) link(targets, aim, 20);
            }
        }
    }
}

void HumanTableBuilder::add_odd_links() {
    // From substates the vocabulary does not name under a posture or a substate class byte.
    link(links_from(NON_COMBAT, CHEER), READY, 0);
    // This substate has a modifier but no cycle, so add_links never starts from it and the group
    // exists only because of this call.
    MotionDataMap& unnamed = links_from(NON_COMBAT, UNNAMED_SUBSTATES[0]);
    link(unnamed, READY, 0);
    link(unnamed, CROUCH, 0);
    MotionDataMap& unnamed_swings = links_from(HAND_COMBAT, UNNAMED_SUBSTATES[4]);
    link(unnamed_swings, READY, 0);
    // Links the first three swings without a draw, so swing_substates() must hold at least three.
    for (std::uint32_t swing : swing_substates().subspan(0, 3)) link(unnamed_swings, swing, 0);
    // Groups whose transitions were all removed.
    links_from(NON_COMBAT, DEAD);
    // The returned reference is dropped on purpose, since creating the group is the whole effect.
    // GRAZE has no FALLEN cycle, so this key names a state the stance cannot loop in.
    links_from(GRAZE, FALLEN);
    links_from(MAGIC, UNNAMED_SUBSTATES[1]);
}

}  // namespace

// Each call runs a fresh builder, so no state carries over and equal seeds give equal tables.
MotionTable human_like_motion_table(std::uint64_t seed) { return HumanTableBuilder(seed).build(); }

}  // namespace marrowvale_sample_archive
