// SPDX-License-Identifier: MIT
#include <motion_table_report/swing_links.hpp>

#include <motion_table_report/fixed_point.hpp>

#include <algorithm>
#include <optional>

namespace motion_table_report {

namespace {

using common::motion_command_names::debug_name;
using common::motion_command_names::motion_command_class;
using common::motion_command_names::motion_command_name;
using marrowvale_dat::file_type::motion_table::MotionData;

// Finds the links whose destination is a swing or a magic gesture and prints them grouped by
// stance and command class. `collect_swing_links` walks the table's nested link maps and copies
// what a row needs into a flat vector. `write_swing_links` then groups pointers into that vector,
// so it must stay alive and unchanged while the groups are in use.
struct Selection {
    std::uint32_t command;
    MotionCommandClass command_class;
};

// A key holds only the low half of a command, so the class byte has to be tried. The action byte
// goes first, and a substate that gives a swing there is never tried as a gesture. Nothing is
// returned when neither fits, and the link is left out.
std::optional<Selection> select_destination(std::uint32_t to_substate) {
    const std::uint32_t swing = class_byte::ACTION | to_substate;
    if (const MotionCommandClass swing_class = motion_command_class(swing); is_swing(swing_class)) {
        return Selection{swing, swing_class};
    }
    const std::uint32_t gesture = class_byte::SUBSTATE | to_substate;
    if (motion_command_class(gesture) == MotionCommandClass::MagicGesture) {
        return Selection{gesture, MotionCommandClass::MagicGesture};
    }
    return std::nullopt;
}

SwingLink make_swing_link(std::uint32_t outer_key, Selection selection, const MotionData& record) {
    // Filled by position, so the order must match the fields of `SwingLink`. The zeros stand for a
    // record without animations, whose row ends in "anim=0x00000000 0..0 @0.0fps n=0".
    SwingLink link{stance_of_key(outer_key), substate_of_key(outer_key), selection.command,
                   selection.command_class, 0, 0, 0, 0.0f, record.anims.size()};
    if (!record.anims.empty()) {
        const auto& first = record.anims.front();
        link.anim_id = first.anim_id;
        link.start_frame = first.start_frame;
        link.end_frame = first.end_frame;
        link.fps = first.fps;
    }
    return link;
}

void write_row(const SwingLink& link, LineSink& sink) {
    sink.line(FMT_COMPILE("    from {:>20}(0x{:04X})  →  {:<22}(0x{:08X})  "
                          "anim=0x{:08X} {}..{} @{}fps n={}"),
              from_name(link.from_substate), link.from_substate, display_name(link.to_command),
              link.to_command, link.anim_id, link.start_frame, link.end_frame, fixed1(link.fps),
              link.anim_count);
}

}  // namespace

std::vector<SwingLink> collect_swing_links(const MotionTable& table) {
    std::vector<SwingLink> swing_links;
    for (const auto& [outer_key, destinations] : table.links) {
        for (const auto& [inner_key, record] : destinations) {
            // Only the low half of the inner key decides; its upper half is ignored. The outer key
            // supplies the stance and substate the link starts from.
            if (const auto selection = select_destination(substate_of_key(inner_key))) {
                swing_links.push_back(make_swing_link(outer_key, *selection, record));
            }
        }
    }
    return swing_links;
}

SwingGroups group_swing_links(const std::vector<SwingLink>& swing_links) {
    SwingGroups groups;
    for (const SwingLink& link : swing_links) {
        // Stores the address of the vector's element, which is why the loop variable must remain a
        // reference.
        groups[{link.stance, link.command_class}].push_back(&link);
    }
    return groups;
}

// Tries the posture class byte before the substate one, so a posture name wins when both exist.
std::string_view from_name(std::uint32_t from_substate) {
    if (const auto name = motion_command_name(class_byte::POSTURE | from_substate)) return *name;
    if (const auto name = motion_command_name(class_byte::SUBSTATE | from_substate)) return *name;
    return UNKNOWN_NAME;
}

void write_swing_links(const std::vector<SwingLink>& swing_links, LineSink& sink) {
    sink.line(FMT_COMPILE("SWING LINKS — link entries whose to_substate resolves to an attack:"));
    sink.line(FMT_COMPILE("  Found {} swing/magic link entries"), swing_links.size());
    for (const auto& [group, links] : group_swing_links(swing_links)) {
        const auto& [stance, command_class] = group;
        sink.line(FMT_COMPILE("  {} / {}: {} entries"),
                  display_name(stance), debug_name(command_class),
                  links.size());
        // Caps the rows of one group, not of the whole report. A group three links over the cap
        // prints the cap's number of rows and then "... and 3 more"; a group exactly at the cap
        // gets no such line.
        const std::size_t shown = std::min(links.size(), SWING_ROW_CAP);
        for (std::size_t row = 0; row < shown; ++row) write_row(*links[row], sink);
        if (links.size() > shown) sink.line(FMT_COMPILE("    ... and {} more"),
                                            links.size() - shown);
    }
    sink.line(FMT_COMPILE(""));
}

}  // namespace motion_table_report
