#pragma once

#include <marrowvale_dat/archive_file.hpp>

#include <array>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>

namespace marrowvale_dat::detail {

// Blocks of at most this many bytes are small: a chain of them is read from the mapping, or on
// the positional path through a read-ahead window, rather than with one system call per block.
inline constexpr std::uint32_t SMALL_BLOCK_SIZE = 512;

inline bool is_small_block(std::uint32_t block_size) {
    return block_size >= 4 && block_size <= SMALL_BLOCK_SIZE;
}

// Reads the blocks of one chain. On the positional path, small blocks come out of a window of the
// file read ahead, so that a chain of them laid one after the other costs one system call per
// window instead of one per block. The window is read ahead only once the chain has gone on
// straight from one block to the block right after it: a chain whose blocks lie scattered reads
// each block alone, as it would without a window. What the reads deliver, and how they fail, is
// the same either way. Lives for one chain, on one thread.
class BlockReader {
public:
    BlockReader(const ArchiveFile& file, ReadPath via, std::uint32_t block_size)
        : file_(file),
          via_(via),
          mapping_(file.path_for(via) == ReadPath::Mapped ? file.mapping()
                                                          : std::span<const std::uint8_t>()),
          reads_ahead_(is_small_block(block_size) && mapping_.empty()) {}

    // The next-block word at `block`, and data.size() bytes of data from block + 4 (32-bit).
    // A block inside the mapping or the window is copied here, where the loop over a chain of
    // small blocks has it without a call.
    std::expected<std::uint32_t, error::IoError> read_block(std::uint32_t block,
                                                            std::span<std::uint8_t> data) {
        const std::size_t size = 4 + data.size();
        const std::uint8_t* at = nullptr;
        if (static_cast<std::uint32_t>(block + 4) < block) {
            // The data wraps to the start of the file, apart from the word.
        } else if (block <= mapping_.size() && size <= mapping_.size() - block) {
            at = mapping_.data() + block;
        } else if (in_window(block, size)) {
            at = window_.data() + (block - window_start_);
        }
        if (at == nullptr) return read_block_elsewhere(block, data);
        last_block_end_ = std::uint64_t{block} + size;
        std::uint32_t next;
        std::memcpy(&next, at, sizeof next);
        if (!data.empty()) std::memcpy(data.data(), at + 4, data.size());
        return next;
    }
    std::expected<void, error::IoError> read_exact_at(std::uint64_t offset,
                                                      std::span<std::uint8_t> out);

private:
    static constexpr std::size_t WINDOW_SIZE = 4096;

    // Blocks that read_block could not copy: read into the window or from the file, or failing
    // there.
    std::expected<std::uint32_t, error::IoError> read_block_elsewhere(std::uint32_t block,
                                                                      std::span<std::uint8_t> data);

    bool in_window(std::uint64_t offset, std::size_t size) const {
        return offset >= window_start_ && offset - window_start_ <= window_filled_ &&
               size <= window_filled_ - (offset - window_start_);
    }

    const ArchiveFile& file_;
    ReadPath via_;
    std::span<const std::uint8_t> mapping_;  // when reads go through one
    bool reads_ahead_;
    std::uint64_t last_block_end_ = UINT64_MAX;  // where the block read last ends
    std::uint64_t window_start_ = 0;
    std::size_t window_filled_ = 0;
    std::array<std::uint8_t, WINDOW_SIZE> window_;
};

}  // namespace marrowvale_dat::detail
