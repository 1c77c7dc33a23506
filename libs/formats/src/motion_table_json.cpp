// SPDX-License-Identifier: MIT
#include <marrowvale_formats/motion_table_json.hpp>

#include <marrowvale_formats/json_float.hpp>

#include "forwarding_sink.hpp"
#include "json_command.hpp"
#include "sorted_entries.hpp"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace marrowvale_formats {

using marrowvale_dat::file_type::motion_table::AnimEntry;
using marrowvale_dat::file_type::motion_table::MotionData;
using marrowvale_dat::file_type::motion_table::MotionDataMap;
using marrowvale_dat::file_type::motion_table::MotionTable;
using marrowvale_dat::file_type::motion_table::Vector3;
using motion_table_report::LineSink;
using motion_table_report::SubstateOrder;

// A record as one JSON object on one line (M above).
struct JsonMotion {
    // A reference, so the wrapper must not outlive the record. It is built as a temporary in the
    // call that formats it.
    const MotionData& data;
};

// An optional vector: null or {"x": F, "y": F, "z": F}.
struct JsonVector {
    // Also a reference: it points at the record's own optional, and formatting tests it for a
    // value before reading it.
    const std::optional<Vector3>& vector;
};

}  // namespace marrowvale_formats

// Has to be declared before the formatter of JsonMotion, which prints two of these vectors.
template <>
struct fmt::formatter<marrowvale_formats::JsonVector> {
    // Reads no format options; returning the start of the specification means that only a plain {}
    // is accepted.
    constexpr auto parse(fmt::format_parse_context& context) { return context.begin(); }

    template <class FormatContext>
    auto format(const marrowvale_formats::JsonVector& json, FormatContext& context) const {
        using marrowvale_formats::JsonFloat;
        if (!json.vector) return fmt::format_to(context.out(), FMT_COMPILE("null"));
        // Bound by position, so reordering the members of Vector3 would put values under the wrong
        // keys.
        const auto& [x, y, z] = *json.vector;
        // Each component goes through JsonFloat because {fmt} would print NaN and infinities as
        // bare words, which are not JSON.
        return fmt::format_to(context.out(), FMT_COMPILE("{{\"x\": {}, \"y\": {}, \"z\": {}}}"),
                              JsonFloat{x}, JsonFloat{y}, JsonFloat{z});
    }
};

template <>
struct fmt::formatter<marrowvale_formats::JsonMotion> {
    constexpr auto parse(fmt::format_parse_context& context) { return context.begin(); }

    template <class FormatContext>
    auto format(const marrowvale_formats::JsonMotion& json, FormatContext& context) const {
        using marrowvale_formats::JsonFloat;
        using marrowvale_formats::JsonVector;
        const auto& data = json.data;
        // Each format_to returns the position after its output, and the next call must continue
        // from there, so `out` is carried through the method.
        auto out = fmt::format_to(context.out(),
                                  FMT_COMPILE("{{\"bitfield\": {}, \"flags\": {}, "
                                              "\"anims\": ["),
                                  data.bitfield, data.flags);
        // Empty for the first animation and ", " from then on, so three animations get two
        // separators and a record without any gives [].
        std::string_view separator;
        for (const auto& anim : data.anims) {
            out = fmt::format_to(out,
                                 FMT_COMPILE("{}{{\"anim_id\": {}, \"start_frame\": {}, "
                                             "\"end_frame\": {}, \"fps\": {}}}"),
                                 separator, marrowvale_formats::JsonId{anim.anim_id},
                                 anim.start_frame, anim.end_frame, JsonFloat{anim.fps});
            separator = ", ";
        }
        return fmt::format_to(out, FMT_COMPILE("], \"velocity\": {}, \"omega\": {}}}"),
                              JsonVector{data.velocity}, JsonVector{data.omega});
    }
};

namespace marrowvale_formats {

namespace {

// What follows the element at `index` of `count`: a comma unless it is the last.
std::string_view comma_after(std::size_t index, std::size_t count) {
    // Adding to `index` avoids count - 1, which would wrap for a count of zero. With a count of 3,
    // indexes 0 and 1 get a comma and 2 gets none.
    return index + 1 < count ? "," : "";
}

// Ends with a comma in both branches, as the cycles, modifiers and links follow it in the
// document.
void write_style_defaults(const MotionTable& table, LineSink& sink) {
    const auto defaults = sorted_entries<std::uint32_t>(table.style_defaults);
    if (defaults.empty()) return sink.line(FMT_COMPILE(" \"style_defaults\": [],"));
    sink.line(FMT_COMPILE(" \"style_defaults\": ["));
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        const auto& [style, substate] = defaults[i];
        // The stored value is looked up as a full command id, without trying class bytes as is
        // done for the low half of a key.
        sink.line(FMT_COMPILE("  {{{}, {}}}{}"), JsonCommand{"style", style},
                  JsonCommand{"substate", *substate}, comma_after(i, defaults.size()));
    }
    sink.line(FMT_COMPILE(" ],"));
}

// The records of one map, one per line after `indent`, each key in the form `KeyForm` gives it
// (JsonKey or JsonDestination); each line but the last ends with a comma.
template <class KeyForm, class... Resolution>
void write_motions(const MotionDataMap& motions, std::string_view indent, LineSink& sink,
                   Resolution... resolution) {
    // Taken through sorted_entries so that the lines follow key order, and held in a vector so
    // that the last one can be recognised by its index.
    const auto entries = sorted_entries<MotionData>(motions);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [key, data] = entries[i];
        // `resolution` supplies whatever KeyForm needs after the key: a SubstateOrder for JsonKey,
        // nothing for JsonDestination, whose key is its only field.
        sink.line(FMT_COMPILE("{}{{{}, \"motion\": {}}}{}"), indent, KeyForm{key, resolution...},
                  JsonMotion{*data}, comma_after(i, entries.size()));
    }
}

// Shared by cycles and modifiers, which differ in their name and in the order class bytes are
// tried for their substates. `name` is written unescaped, and the closing line has a comma because
// links come later.
void write_motion_list(std::string_view name, const MotionDataMap& motions, SubstateOrder order,
                       LineSink& sink) {
    if (motions.empty()) return sink.line(FMT_COMPILE(" \"{}\": [],"), name);
    sink.line(FMT_COMPILE(" \"{}\": ["), name);
    write_motions<JsonKey>(motions, "  ", sink, order);
    sink.line(FMT_COMPILE(" ],"));
}

// Must stay the last section written: it ends without a comma, even when there are no groups.
void write_links(const MotionTable& table, LineSink& sink) {
    const auto groups = sorted_entries<MotionDataMap>(table.links);
    if (groups.empty()) return sink.line(FMT_COMPILE(" \"links\": []"));
    sink.line(FMT_COMPILE(" \"links\": ["));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& [key, motions] = groups[i];
        const std::string_view comma = comma_after(i, groups.size());
        // The outer key's substate is resolved in cycle order, just as JsonDestination does for
        // the inner keys, so both ends of a transition are named by the same rule.
        const JsonKey group_key{key, SubstateOrder::Cycle};
        // write_motions would print nothing for an empty map, so such a group is closed on its own
        // line and still appears in the output.
        if (motions->empty()) {
            sink.line(FMT_COMPILE("  {{{}, \"motions\": []}}{}"), group_key, comma);
            continue;
        }
        sink.line(FMT_COMPILE("  {{{}, \"motions\": ["), group_key);
        // Indented one space more than the group's line; the bracket and brace that close the
        // group follow on a line of their own.
        write_motions<JsonDestination>(*motions, "   ", sink);
        sink.line(FMT_COMPILE("  ]}}{}"), comma);
    }
    sink.line(FMT_COMPILE(" ]"));
}

}  // namespace

// The first line opens the root object and leaves it open for the sections. Their order is tied to
// their commas, so a section added after the links would need one written there.
void write_motion_table_json(const MotionTable& table, TextSink& out) {
    ForwardingSink sink(out);
    sink.line(FMT_COMPILE("{{\"id\": {}, {},"), JsonId{table.id},
              JsonCommand{"default_style", table.default_style});
    write_style_defaults(table, sink);
    write_motion_list("cycles", table.cycles, SubstateOrder::Cycle, sink);
    write_motion_list("modifiers", table.modifiers, SubstateOrder::Modifier, sink);
    write_links(table, sink);
    sink.line(FMT_COMPILE("}}"));
    // Without this, text still short of a full chunk, which for a small table may be all of it,
    // would not be sure to reach `out`.
    sink.flush();
}

// Gives the same text as write_motion_table_json, but collects the whole document in memory before
// returning it.
std::string motion_table_json(const MotionTable& table) {
    StringTextSink sink;
    write_motion_table_json(table, sink);
    return sink.text();
}

}  // namespace marrowvale_formats
