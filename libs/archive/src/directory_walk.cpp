// SPDX-License-Identifier: MIT
#include <marrowvale_dat/flat_map.hpp>
#include <marrowvale_dat/format.hpp>

#include "block_reader.hpp"
#include "chain_observer.hpp"
#include "database_core.hpp"
#include "detail/file_index_builder.hpp"

#include <marrowvale_common/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

namespace marrowvale_dat::detail {

namespace {

using format::BRANCH_COUNT;
using format::MAX_NODE_ENTRIES;
using format::NODE_SIZE;

// A node as it lies in the archive: 62 branch words, the entry count, room for 61 entries, all
// little-endian. Read straight into this, so that a node's entries go into the index in one copy.
struct NodeImage {
    std::array<std::uint32_t, BRANCH_COUNT> branches;
    std::uint32_t entry_count;
    std::array<DatFileEntry, MAX_NODE_ENTRIES> entries;
};
static_assert(sizeof(NodeImage) == NODE_SIZE && std::is_trivially_copyable_v<NodeImage>);
static_assert(offsetof(NodeImage, entry_count) == format::NODE_COUNT_OFFSET &&
              offsetof(NodeImage, entries) == format::NODE_ENTRIES_OFFSET);
static_assert(std::endian::native == std::endian::little);

// The bytes of a node the walk looks at, told from those gathered so far: the branch words and
// entry count, then its entries. A count past what a node holds has the walk read all of it, and
// fail on it.
std::size_t node_bytes_used(std::span<const std::uint8_t> gathered) {
    constexpr std::size_t entries_at = offsetof(NodeImage, entries);
    if (gathered.size() < entries_at) return NODE_SIZE;
    std::uint32_t entry_count;
    std::memcpy(&entry_count, gathered.data() + offsetof(NodeImage, entry_count),
                sizeof entry_count);
    if (entry_count > MAX_NODE_ENTRIES) return NODE_SIZE;
    return entries_at + std::size_t{entry_count} * DatFileEntry::SIZE;
}

// What reading the entry past the last one a node has room for fails with: the end of the node's
// data, where that entry would begin, in its first field.
ReadError overfull_entry_error() {
    ReadError error = ReadError::end_of_data().with_context(DatFileEntry::bit_flags_site);
    error.offset = format::entry_offset(MAX_NODE_ENTRIES);
    return error;
}

// The bytes of the nodes, a run of adjacent bytes of one node at a time, for passes that check
// that no file shares them.
struct NodeRunRecorder final : detail::ChainObserver {
    std::vector<NodeRun> runs;
    std::uint32_t node = 0;  // whose bytes come now

    bool on_bytes(std::uint64_t first, std::uint64_t end, std::uint64_t) override {
        if (!runs.empty() && runs.back().node == node && runs.back().end == first) {
            runs.back().end = end;
        } else {
            runs.push_back({first, end, node});
        }
        return true;
    }
};

}  // namespace

std::expected<void, DatError> DatabaseCore::read_directory(bool salvage) {
    return read_node(header_.root_offset, salvage);
}

// Walks the subtree at `offset` depth first, a node's own entries before its children and the
// children from index 0 upwards, so that of two entries with one id the later one in this order
// wins. An explicit stack keeps a deep (damaged) tree from exhausting the call stack, and each node
// is read at most once: a real tree never reaches a node twice, so a loop or a shared child is
// damage. Nor do two nodes of a sound archive share a block, so one budget of blocks serves the
// whole walk: the blocks the archive holds, and one more per node for the part-filled last block
// of its chain. Nodes whose chains all run into one long chain fail on it instead of reading it
// again for each node, and the walk's work stays in proportion to the archive's size. Nodes are
// read with system calls even when the archive is mapped: they lie scattered across the file, and
// faulting their pages into the mapping costs more than reading them. Small blocks are the
// exception: a node takes many of them, each far cheaper to copy than to ask the system for.
// What a read costs is mostly the kernel finding the page and copying from it, so the blocks of a
// node past its last entry are checked to lie inside the file but not read: a node a third full
// takes one read instead of two.
//
// Salvaging, each damage that would fail the walk is recorded as a loss, and the walk goes on
// with the nodes still waiting: a node that cannot be read is lost with its subtree, and a node
// reached a second time is skipped. The walk keeps the same bounds, and stops where it reaches
// one, rather than record a loss for every node still waiting that could not be read anyway. A
// node gives two losses at most (its damage, and a second branch to it), so that what the losses
// take stays in proportion to the nodes read.
std::expected<void, DatError> DatabaseCore::read_node(std::uint32_t offset, bool salvage) {
    // Nodes of a sound archive never overlap, and each takes at least NODE_SIZE bytes.
    const std::uint64_t most_nodes = file_.length() / NODE_SIZE + 1;
    BlockBudget walk_budget(most_chain_blocks() + most_nodes);
    const ReadPath via =
        detail::is_small_block(header_.block_size) ? ReadPath::Mapped : ReadPath::Positional;
    // The offsets of the nodes read so far; and, salvaging, by their position there, whether a
    // second branch to the node was told already.
    detail::FlatKeyIndex visited;
    std::vector<bool> told_twice;
    // Entries go straight from each node into one array, which the index sorts in place and keeps
    // once the walk is done.
    detail::EntryArray in_walk_order;
    // Nodes still to read, each with its level (the root is level 1) and the node whose branch
    // word named it (0 for the root).
    struct Pending {
        std::uint32_t offset;
        std::uint32_t level;
        std::uint32_t parent;
    };
    std::vector<Pending> pending{{offset, 1, 0}};
    DirectoryShape shape;
    NodeRunRecorder node_runs;
    std::vector<DirectoryLoss> losses;
    while (!pending.empty()) {
        const auto [node_offset, level, parent] = pending.back();
        pending.pop_back();
        if (node_offset == 0) continue;
        const ErrorSite site{.subject = ErrorSite::Subject::DirectoryNode,
                             .chain = node_offset,
                             .size = NODE_SIZE,
                             .offset = node_offset,
                             .archive_length = file_.length()};
        if (const std::uint32_t seen = visited.find_or_add(node_offset);
            seen != detail::FlatKeyIndex::ABSENT) {
            DatError twice(
                error::Corruption{fmt::format(
                    "directory node at offset {} is reached a second time", node_offset)},
                site);
            if (!salvage) return std::unexpected(std::move(twice));
            // Told once for each node, which keeps the losses to a few per node read: nodes
            // whose branches all lead back to nodes walked already lose nothing more.
            if (!told_twice[seen]) {
                told_twice[seen] = true;
                losses.push_back(
                    {DirectoryLoss::Kind::ReachedTwice, node_offset, parent, std::move(twice)});
            }
            continue;
        }
        if (salvage) told_twice.push_back(false);
        std::optional<DatError> bound;
        if (visited.size() > most_nodes) {
            bound = DatError(
                error::Corruption{fmt::format(
                    "directory has more than {} nodes, more than an archive of {} bytes can hold",
                    most_nodes, file_.length())},
                site);
        } else if (salvage && walk_budget.remaining() == 0) {
            // The error reading the node would give: no block is left for its chain.
            bound = DatError(
                budget_exceeded(node_offset, walk_budget.total(), BudgetOf::Walk).value(), site);
        }
        if (bound) {
            if (!salvage) return std::unexpected(std::move(*bound));
            losses.push_back(
                {DirectoryLoss::Kind::WalkStopped, node_offset, parent, std::move(*bound)});
            losses.back().unread = static_cast<std::uint64_t>(std::ranges::count_if(
                pending, [](const Pending& waiting) { return waiting.offset != 0; }));
            break;
        }

        NodeImage node;
        const std::span<std::uint8_t> node_bytes(reinterpret_cast<std::uint8_t*>(&node),
                                                 sizeof node);
        node_runs.node = node_offset;
        auto gathered = gather_chain(node_offset, node_bytes, site,
                                     {.via = via,
                                      .budget = &walk_budget,
                                      .owner = BudgetOf::Walk,
                                      .used = node_bytes_used,
                                      .observer = &node_runs});
        if (!gathered) {
            if (!salvage) return std::unexpected(std::move(gathered.error()));
            losses.push_back(
                {DirectoryLoss::Kind::Damaged, node_offset, parent, std::move(gathered.error())});
            continue;
        }
        ++shape.nodes;
        shape.depth = std::max(shape.depth, level);

        // A count past 61 is one damaged word in a node whose layout is whole: 62 branch words
        // and room for 61 entries, all of it read. Salvaging, the node is taken for the full node
        // that layout describes: its 61 entries and, unless it is a leaf, the 62 children of a
        // node of 61 entries, which are all the branch words it has. Nothing tells the count's
        // damage from damage to the branch words, and a child that is no node is lost on its own.
        std::uint32_t entry_count = node.entry_count;
        if (entry_count > MAX_NODE_ENTRIES) {
            ErrorSite overfull_site = site;
            overfull_site.entry_count = entry_count;
            DatError overfull(overfull_entry_error(), std::move(overfull_site));
            if (!salvage) return std::unexpected(std::move(overfull));
            losses.push_back(
                {DirectoryLoss::Kind::Overfull, node_offset, parent, std::move(overfull)});
            entry_count = MAX_NODE_ENTRIES;
        }
        in_walk_order.append(std::span(node.entries.data(), entry_count));

        // A leaf's other branch words mean nothing; an inner node has entry_count + 1 children.
        if (node.branches[0] == 0) continue;
        for (std::uint32_t j = entry_count + 1; j-- > 0;) {
            pending.push_back({node.branches[j], level + 1, node_offset});
        }
    }
    files_ = detail::FileIndexBuilder::from_walk(std::move(in_walk_order));
    shape_ = shape;
    node_runs_ = std::move(node_runs.runs);
    losses_ = std::move(losses);
    return {};
}

}  // namespace marrowvale_dat::detail
