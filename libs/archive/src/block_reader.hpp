// SPDX-License-Identifier: MIT
#pragma once

#include "archive_file.hpp"
#include "detail/blocks_read.hpp"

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

// Bytes of the file read ahead of what was asked, and where reading last stopped. One chain of
// small blocks keeps a window of its own; a pass over many files keeps one large window for all
// of them, so that files laid one after the other are read in a few large reads.
struct ReadWindow {
    std::span<std::uint8_t> buffer;
    std::uint64_t start = 0;
    std::size_t filled = 0;
    std::uint64_t last_end = UINT64_MAX;  // where the last read ended
    std::size_t ahead = 0;                // how far the next straight-on read reads ahead
    // A read that starts this far past where the last one ended still runs straight on: chains
    // laid one after the other leave the unused end of each one's last block between them.
    std::size_t slack = 0;

    bool holds(std::uint64_t offset, std::size_t size) const {
        return offset >= start && offset - start <= filled && size <= filled - (offset - start);
    }
};

// Reads the blocks of chains. On the positional path a window of the file serves reads that run
// straight on: a read that starts where the last one ended reads ahead, twice as far each time the
// reads keep running straight on, up to the window's size; a read anywhere else reads only what
// it needs and starts the doubling again. A chain laid out block after block costs a few reads,
// one whose blocks lie scattered reads each block alone, and what is read ahead and never used is
// at most what was used before it. What the reads deliver, and how they fail, is the same either
// way. Lives for one chain, on one thread; a window given to it outlives it.
class BlockReader {
public:
    // Reads ahead through `window` when given, else through a small window of its own for chains
    // of small blocks.
    BlockReader(const ArchiveFile& file, ReadPath via, std::uint32_t block_size,
                ReadWindow* window = nullptr)
        : file_(file),
          via_(via),
          mapping_(file.path_for(via) == ReadPath::Mapped ? file.mapping()
                                                          : std::span<const std::uint8_t>()),
          window_(window != nullptr ? window : &own_window_) {
        if (window == nullptr && is_small_block(block_size) && mapping_.empty()) {
            own_window_.buffer = own_buffer_;
        }
    }
    ~BlockReader() { detail::count_bytes_copied(copied_from_mapping_); }
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // The next-block word at `block`, and data.size() bytes of data from block + 4 (32-bit).
    std::expected<std::uint32_t, error::IoError> read_block(std::uint32_t block,
                                                            std::span<std::uint8_t> data) {
        return read_block(block, data.size(), data.data());
    }
    // The same with `data_size` bytes of data copied to `into`, or read and dropped when it is
    // null. A block inside the mapping or the window is copied here, where the loop over a chain
    // of small blocks has it without a call.
    std::expected<std::uint32_t, error::IoError> read_block(std::uint32_t block,
                                                            std::size_t data_size,
                                                            std::uint8_t* into) {
        const std::size_t size = 4 + data_size;
        const std::uint8_t* at = nullptr;
        if (static_cast<std::uint32_t>(block + 4) < block) {
            // The data wraps to the start of the file, apart from the word.
        } else if (block <= mapping_.size() && size <= mapping_.size() - block) {
            at = mapping_.data() + block;
            copied_from_mapping_ += into != nullptr ? size : 4;
        } else if (window_->holds(block, size)) {
            at = window_->buffer.data() + (block - window_->start);
        }
        if (at == nullptr) return read_block_elsewhere(block, data_size, into);
        window_->last_end = std::uint64_t{block} + size;
        std::uint32_t next;
        std::memcpy(&next, at, sizeof next);
        if (into != nullptr && data_size > 0) std::memcpy(into, at + 4, data_size);
        return next;
    }
    // `size` bytes from `offset` into `into`, or read and dropped when it is null.
    std::expected<void, error::IoError> read_exact_at(std::uint64_t offset, std::size_t size,
                                                      std::uint8_t* into);

private:
    static constexpr std::size_t SMALL_WINDOW_SIZE = 4096;

    bool reads_ahead() const { return !window_->buffer.empty(); }

    // Blocks that read_block could not copy: read into the window or from the file, or failing
    // there.
    std::expected<std::uint32_t, error::IoError> read_block_elsewhere(std::uint32_t block,
                                                                      std::size_t data_size,
                                                                      std::uint8_t* into);
    // Reads `size` bytes from `offset` through the window (or a small buffer) and drops them.
    std::expected<void, error::IoError> drop(std::uint64_t offset, std::size_t size);
    // Fills the window from `offset` with at least `least` bytes, more when reads run straight
    // on. Fails as read_exact_at does when the file ends before `least`.
    std::expected<void, error::IoError> fill_window(std::uint64_t offset, std::size_t least);

    const ArchiveFile& file_;
    ReadPath via_;
    std::span<const std::uint8_t> mapping_;  // when reads go through one
    ReadWindow* window_;
    ReadWindow own_window_;
    std::array<std::uint8_t, SMALL_WINDOW_SIZE> own_buffer_;
    // Counted once, when the reader is done, rather than at every block of a chain.
    std::uint64_t copied_from_mapping_ = 0;
};

}  // namespace marrowvale_dat::detail
