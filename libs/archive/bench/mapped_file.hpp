// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>

namespace marrowvale_bench {

// A little-endian word of an archive, on the little-endian machines the benchmarks run on.
inline std::uint32_t load_u32(const std::uint8_t* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// A whole file mapped read-only, unmapped and closed when released: the fastest way to get at an
// archive's bytes, which the library's read paths are timed against. Throws std::runtime_error
// when the file cannot be opened or mapped.
class MappedFile {
public:
    explicit MappedFile(const std::filesystem::path& path);
    // With `random_access`, the kernel is told the pages will be touched in no order
    // (MADV_RANDOM): each fault maps one page instead of the pages around it too.
    MappedFile(const std::filesystem::path& path, bool random_access);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

private:
    int fd_ = -1;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Fills `out` from the block chain at `offset` by copying each block's data straight out of the
// mapping: the floor under any read of a chain. False when the chain leaves the file.
bool gather_chain_mapped(std::span<const std::uint8_t> file, std::uint32_t block_size,
                         std::uint32_t offset, std::span<std::uint8_t> out);

struct WalkResult {
    std::uint64_t nodes = 0;
    std::uint64_t entries = 0;
    bool ok = true;  // false when a node's chain leaves the file or the tree loops
};

// The directory walk with nothing but the walk: depth first with an explicit stack, each node's
// 1716 bytes gathered from the mapping into one buffer, entries counted but neither parsed nor
// indexed.
WalkResult walk_directory_mapped(std::span<const std::uint8_t> file);

// The same walk with one vectored positional read per block (its next-block word and its data),
// opening and closing the file: the plain way of reading nodes that the library is timed against.
// Throws std::runtime_error when the file cannot be opened.
WalkResult walk_directory_preadv(const std::filesystem::path& path);

}  // namespace marrowvale_bench
