// SPDX-License-Identifier: MIT
#include "motion_table_dicts.hpp"

#include <marrowvale_formats/key_substate.hpp>
#include <marrowvale_vocabulary/motion_command_names.hpp>
#include <motion_table_report/labels.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace marrowvale_python {

namespace py = pybind11;
namespace motion_table = marrowvale_dat::file_type::motion_table;
using marrowvale_formats::KeyKind;

namespace {

// The vocabulary's name of `id`, or None.
py::object name_of(std::uint32_t id) {
    const auto name = common::motion_command_names::motion_command_name(id);
    if (!name) return py::none();
    return py::str(name->data(), name->size());
}

// FIELD and FIELD_name.
void add_command(py::dict& fields, const char* field, std::uint32_t id) {
    fields[field] = id;
    // The joined key is a temporary that lives to the end of the statement, by which time the dict
    // has used it.
    fields[(std::string(field) + "_name").c_str()] = name_of(id);
}

// The JSON writes a float's shortest round-trip decimal, and json.loads reads that as a double.
py::float_ float_value(float value) {
    // Infinities and NaN skip the trip through text and are widened directly.
    if (!std::isfinite(value)) return py::float_(static_cast<double>(value));
    // Widening 0.1f directly would give 0.10000000149011612. Its shortest text is "0.1", which
    // strtod reads as the double 0.1.
    const std::string text = fmt::format("{}", value);
    return py::float_(std::strtod(text.c_str(), nullptr));
}

py::object vector_value(const std::optional<motion_table::Vector3>& vector) {
    // None keeps an absent vector apart from one whose components are all zero.
    if (!vector) return py::none();
    py::dict xyz;
    xyz["x"] = float_value(vector->x);
    xyz["y"] = float_value(vector->y);
    xyz["z"] = float_value(vector->z);
    return xyz;
}

// Animations keep the table's own order. The velocity and omega keys are present even when the
// table has no such vector, with None as the value.
py::dict motion_value(const motion_table::MotionData& data) {
    py::dict motion;
    motion["bitfield"] = data.bitfield;
    motion["flags"] = data.flags;
    py::list anims;
    for (const auto& anim : data.anims) {
        py::dict entry;
        entry["anim_id"] = anim.anim_id;
        entry["start_frame"] = anim.start_frame;
        entry["end_frame"] = anim.end_frame;
        entry["fps"] = float_value(anim.fps);
        anims.append(std::move(entry));
    }
    motion["anims"] = std::move(anims);
    motion["velocity"] = vector_value(data.velocity);
    motion["omega"] = vector_value(data.omega);
    return motion;
}

// "substate" and "substate_name": the command that names the key's low half, or the low half
// alone with None.
void add_substate(py::dict& fields, std::uint32_t key, KeyKind kind) {
    // Both branches set the same two keys, so a reader of the dict can count on finding them
    // whether or not a command was found.
    if (const auto command = marrowvale_formats::key_substate(key, kind)) {
        add_command(fields, "substate", *command);
    } else {
        fields["substate"] = motion_table_report::substate_of_key(key);
        fields["substate_name"] = py::none();
    }
}

// A map's entries in ascending key order: the table's maps have none of their own.
template <class Value, class Map>
std::vector<std::pair<std::uint32_t, const Value*>> ascending(const Map& map) {
    // Holds pointers into the map, so no value is copied. They are good only while the map exists
    // unchanged, which holds here because the lists are used up within the loop that asks for
    // them.
    std::vector<std::pair<std::uint32_t, const Value*>> entries;
    entries.reserve(map.size());
    for (const auto& [key, value] : map) entries.emplace_back(key, &value);
    // Sorts by the key alone, so the addresses are never compared.
    std::ranges::sort(entries, {}, &std::pair<std::uint32_t, const Value*>::first);
    return entries;
}

// The fields that cycles, modifiers and link groups share. The stance is found the same way for
// each, and kind affects only how the substate is named.
py::dict keyed(std::uint32_t key, KeyKind kind) {
    py::dict fields;
    fields["key"] = key;
    add_command(fields, "stance", motion_table_report::stance_of_key(key));
    add_substate(fields, key, kind);
    return fields;
}

py::list motion_list(const motion_table::MotionDataMap& motions, KeyKind kind) {
    py::list list;
    // Value cannot be deduced from the map argument, so each call spells it out.
    for (const auto& [key, data] : ascending<motion_table::MotionData>(motions)) {
        py::dict entry = keyed(key, kind);
        entry["motion"] = motion_value(*data);
        list.append(std::move(entry));
    }
    return list;
}

}  // namespace

// Python dicts keep insertion order, so the order of the statements here is the order in which a
// caller sees the keys.
py::dict motion_table_dict(const motion_table::MotionTable& table) {
    py::dict dict;
    dict["id"] = table.id;
    add_command(dict, "default_style", table.default_style);
    py::list defaults;
    for (const auto& [style, substate] : ascending<std::uint32_t>(table.style_defaults)) {
        py::dict entry;
        add_command(entry, "style", style);
        add_command(entry, "substate", *substate);
        defaults.append(std::move(entry));
    }
    dict["style_defaults"] = std::move(defaults);
    // Cycles and modifiers go through the same function, and only the KeyKind tells add_substate
    // how to name their low halves.
    dict["cycles"] = motion_list(table.cycles, KeyKind::Cycle);
    dict["modifiers"] = motion_list(table.modifiers, KeyKind::Modifier);
    py::list links;
    // Links are a map of maps: each outer key makes a group, and its inner map, sorted in turn,
    // becomes that group's "motions" list.
    for (const auto& [key, motions] : ascending<motion_table::MotionDataMap>(table.links)) {
        py::dict group = keyed(key, KeyKind::Cycle);
        py::list destinations;
        for (const auto& [inner_key, data] : ascending<motion_table::MotionData>(*motions)) {
            py::dict entry;
            // An inner entry carries its key and substate but no stance, unlike the group around
            // it.
            entry["key"] = inner_key;
            add_substate(entry, inner_key, KeyKind::Cycle);
            entry["motion"] = motion_value(*data);
            destinations.append(std::move(entry));
        }
        group["motions"] = std::move(destinations);
        links.append(std::move(group));
    }
    dict["links"] = std::move(links);
    return dict;
}

}  // namespace marrowvale_python
