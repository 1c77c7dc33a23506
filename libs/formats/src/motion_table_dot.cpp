// SPDX-License-Identifier: MIT
#include <marrowvale_formats/motion_table_dot.hpp>

#include <marrowvale_formats/dot_text.hpp>

#include "sorted_entries.hpp"

#include <motion_table_report/labels.hpp>

#include <fmt/compile.h>
#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace marrowvale_formats {

using marrowvale_dat::file_type::motion_table::MotionData;
using marrowvale_dat::file_type::motion_table::MotionDataMap;
using marrowvale_dat::file_type::motion_table::MotionTable;
using motion_table_report::LineSink;
using motion_table_report::stance_of_key;
using motion_table_report::substate_of_key;

namespace {

// Only the low half of an inner key names the substate a transition reaches.
constexpr std::uint32_t destination_of_key(std::uint32_t key) { return key & 0xFFFF; }

// The substates of one stance that transitions leave and reach, each a node of its own.
struct StanceNodes {
    std::set<std::uint32_t> sources;
    std::set<std::uint32_t> destinations;
};

using LinkGroups = std::vector<std::pair<std::uint32_t, const MotionDataMap*>>;

// By stance, ascending. A group without records still shows its source.
std::map<std::uint32_t, StanceNodes> gather_nodes(const LinkGroups& groups) {
    std::map<std::uint32_t, StanceNodes> nodes;
    for (const auto& [key, motions] : groups) {
        StanceNodes& stance = nodes[stance_of_key(key)];
        stance.sources.insert(substate_of_key(key));
        for (const auto& [inner_key, data] : *motions) {
            stance.destinations.insert(destination_of_key(inner_key));
        }
    }
    return nodes;
}

void write_cluster(std::uint32_t stance, const StanceNodes& nodes, LineSink& sink) {
    sink.line(FMT_COMPILE("  subgraph cluster_{:08X} {{"), stance);
    sink.line(FMT_COMPILE("    label={};"), dot_quoted(stance_text(stance)));
    sink.line(FMT_COMPILE("    node [shape=box];"));
    for (const std::uint32_t substate : nodes.sources) {
        sink.line(FMT_COMPILE("    from_{:08X}_{:04X} [label={}];"), stance, substate,
                  dot_quoted(substate_text(substate)));
    }
    sink.line(FMT_COMPILE("    node [shape=ellipse];"));
    for (const std::uint32_t substate : nodes.destinations) {
        sink.line(FMT_COMPILE("    to_{:08X}_{:04X} [label={}];"), stance, substate,
                  dot_quoted(substate_text(substate)));
    }
    sink.line(FMT_COMPILE("  }}"));
}

void write_edges(std::uint32_t outer_key, const MotionDataMap& motions, LineSink& sink) {
    const std::uint32_t stance = stance_of_key(outer_key);
    const std::uint32_t source = substate_of_key(outer_key);
    for (const auto& [inner_key, data] : sorted_entries<MotionData>(motions)) {
        if (data->anims.empty()) {
            sink.line(FMT_COMPILE("  from_{:08X}_{:04X} -> to_{:08X}_{:04X} [label=\"\"];"), stance,
                      source, stance, destination_of_key(inner_key));
        } else {
            sink.line(FMT_COMPILE("  from_{:08X}_{:04X} -> to_{:08X}_{:04X} [label=\"0x{:08X}\"];"),
                      stance, source, stance, destination_of_key(inner_key),
                      data->anims.front().anim_id);
        }
    }
}

}  // namespace

void write_motion_table_dot(const MotionTable& table, LineSink& sink) {
    const LinkGroups groups = sorted_entries<MotionDataMap>(table.links);
    sink.line(FMT_COMPILE("digraph motion_table {{"));
    sink.line(FMT_COMPILE("  label=\"motion table 0x{:08X}: transitions by stance\";"), table.id);
    sink.line(FMT_COMPILE("  labelloc=t;"));
    sink.line(FMT_COMPILE("  rankdir=LR;"));
    sink.line(FMT_COMPILE("  edge [fontsize=10];"));
    for (const auto& [stance, nodes] : gather_nodes(groups)) write_cluster(stance, nodes, sink);
    for (const auto& [key, motions] : groups) write_edges(key, *motions, sink);
    sink.line(FMT_COMPILE("}}"));
}

}  // namespace marrowvale_formats
