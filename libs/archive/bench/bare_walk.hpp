// SPDX-License-Identifier: MIT
#pragma once

// The directory walk with nothing but the walk, shared by the bare walks the library's open is
// timed against: they differ only in how a node's bytes are gathered.

#include "mapped_file.hpp"

#include <marrowvale_dat/format.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

namespace marrowvale_bench {

// Depth first with an explicit stack, each node's 1716 bytes gathered into one buffer, entries
// counted but neither parsed nor indexed. Gather(block_size, offset, node, pending) fills `node`
// from the chain at `offset`, false when the chain leaves the file; `pending` holds the offsets
// still to visit, the next on top, for a gatherer that reads ahead.
template <class Gather>
WalkResult walk_directory(std::uint64_t file_size, std::uint32_t block_size, std::uint32_t root,
                          Gather gather) {
    using namespace marrowvale_dat::format;
    WalkResult result;
    const std::uint64_t most_nodes = file_size / NODE_SIZE + 1;
    std::vector<std::uint32_t> pending{root};
    std::array<std::uint8_t, NODE_SIZE> node;
    while (!pending.empty()) {
        const std::uint32_t offset = pending.back();
        pending.pop_back();
        if (offset == 0) continue;
        if (++result.nodes > most_nodes ||
            !gather(block_size, offset, std::span<std::uint8_t>(node), pending)) {
            result.ok = false;
            return result;
        }
        const std::uint32_t count = load_u32(node.data() + NODE_COUNT_OFFSET);
        result.entries += count;
        if (load_u32(node.data()) == 0) continue;  // a leaf
        const std::uint32_t last_child = std::min(count, BRANCH_COUNT - 1);
        for (std::uint32_t j = last_child + 1; j-- > 0;) {
            pending.push_back(load_u32(node.data() + branch_offset(j)));
        }
    }
    return result;
}

// Opens the archive at `path`, reads its length and header, and gives walk(fd, file_size,
// block_size, root)'s result, closing the file however the walk ends. A header that cannot be
// read is a failed walk. Throws std::runtime_error when the file cannot be opened.
template <class Walk>
WalkResult walk_archive_file(const std::filesystem::path& path, Walk walk) {
    using namespace marrowvale_dat::format;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    std::array<std::uint8_t, HEADER_END> header;
    if (::fstat(fd, &status) != 0 ||
        ::pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) {
        return {0, 0, false};
    }
    return walk(fd, static_cast<std::uint64_t>(status.st_size),
                load_u32(header.data() + HEADER_BLOCK_SIZE_POSITION),
                load_u32(header.data() + HEADER_ROOT_OFFSET_POSITION));
}

}  // namespace marrowvale_bench
