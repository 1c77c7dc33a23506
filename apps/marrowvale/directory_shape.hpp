#pragma once

#include <pass_reader.hpp>

#include <cstdint>
#include <expected>

namespace marrowvale_tool {

// How the archive's directory is built: its nodes, and its depth in levels of nodes from the root
// to the deepest leaf (0 for an empty directory, 1 for a root without children).
struct DirectoryShape {
    std::uint64_t nodes = 0;
    std::uint32_t depth = 0;
};

// Walks the directory again, the way opening walked it, counting nodes and levels. The archive is
// open, so its directory has been walked once without fault; the walk still stops at a node met
// twice, and at more nodes than the archive can hold, rather than trust that.
std::expected<DirectoryShape, marrowvale_dat::DatError> directory_shape(
    const PassReader& reader, std::uint64_t archive_length);

}  // namespace marrowvale_tool
