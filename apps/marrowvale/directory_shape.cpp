#include <directory_shape.hpp>

#include <marrowvale_common/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace marrowvale_tool {

namespace {

constexpr std::uint32_t NODE_SIZE = 1716;
constexpr std::uint32_t BRANCH_COUNT = 62;
constexpr std::uint32_t ENTRY_COUNT_OFFSET = BRANCH_COUNT * 4;

std::uint32_t load_u32(const std::uint8_t* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

std::expected<DirectoryShape, marrowvale_dat::DatError> directory_shape(
    const PassReader& reader, std::uint64_t archive_length) {
    DirectoryShape shape;
    const std::uint64_t most_nodes = archive_length / NODE_SIZE + 1;
    // Offsets of the nodes read. No hashing: the walk is bounded by the count of nodes the
    // archive can hold, and a node read twice shows up once the offsets are sorted.
    std::vector<std::uint32_t> visited;
    // (node offset, its level): the root is level 1.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pending;
    const std::uint32_t root = reader.database().header().root_offset;
    if (root != 0) pending.emplace_back(root, 1);
    while (!pending.empty()) {
        const auto [offset, level] = pending.back();
        pending.pop_back();
        if (visited.size() == most_nodes) {
            return std::unexpected(marrowvale_dat::error::Corruption{fmt::format(
                "the directory has more than the {} nodes the archive can hold", most_nodes)});
        }
        visited.push_back(offset);
        MARROWVALE_TRY(node, reader.read_chain(offset, NODE_SIZE));
        ++shape.nodes;
        shape.depth = std::max(shape.depth, level);
        const std::uint8_t* bytes = node->data();
        // A leaf's other branch words mean nothing; an inner node has entry count + 1 children.
        if (load_u32(bytes) == 0) continue;
        const std::uint32_t last_child =
            std::min(load_u32(bytes + ENTRY_COUNT_OFFSET), BRANCH_COUNT - 1);
        for (std::uint32_t j = 0; j <= last_child; ++j) {
            const std::uint32_t child = load_u32(bytes + 4 * j);
            if (child != 0) pending.emplace_back(child, level + 1);
        }
    }
    std::ranges::sort(visited);
    if (const auto twice = std::ranges::adjacent_find(visited); twice != visited.end()) {
        return std::unexpected(marrowvale_dat::error::Corruption{
            fmt::format("the directory reaches node 0x{:08X} a second time", *twice)});
    }
    return shape;
}

}  // namespace marrowvale_tool
