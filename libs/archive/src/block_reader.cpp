// SPDX-License-Identifier: MIT
#include "block_reader.hpp"

#include <marrowvale_common/try.hpp>

#include <algorithm>
#include <cstring>

namespace marrowvale_dat::detail {

using error::IoError;

// Serves the reads that the inline read_block cannot copy from the mapping or the window.
// read_block_elsewhere refills the window through fill_window or goes to the file directly,
// read_exact_at delivers a plain run of bytes, and drop reads bytes nobody wants. They share the
// window's last_end, which fill_window compares with the next offset to choose between reading
// ahead and reading only what is needed; drop leaves it to its callers.
std::expected<void, IoError> BlockReader::fill_window(std::uint64_t offset, std::size_t least) {
    ReadWindow& window = *window_;
    const bool straight_on = offset >= window.last_end && offset - window.last_end <= window.slack;
    // With 512-byte blocks laid end to end and a 4096-byte buffer, the first fill reads 512 bytes,
    // since last_end starts at its maximum, and later fills read 1024, 2048 and then 4096.
    window.ahead =
        straight_on ? std::min(std::max(window.ahead * 2, 2 * least), window.buffer.size()) : 0;
    const std::size_t wanted = std::max(least, window.ahead);
    // The read overwrites the buffer, so the window counts as empty until it succeeds; otherwise a
    // failed read could leave old offsets matched to new bytes.
    window.filled = 0;
    MARROWVALE_TRY(got, file_.read_ahead_at(offset, window.buffer.first(wanted), least, via_));
    window.start = offset;
    window.filled = *got;
    // Only the bytes asked for count, not those read ahead, so the block right after this one
    // still runs straight on.
    window.last_end = offset + least;
    return {};
}

std::expected<std::uint32_t, IoError> BlockReader::read_block_elsewhere(std::uint32_t block,
                                                                        std::size_t data_size,
                                                                        std::uint8_t* into) {
    const std::uint32_t data_at = block + 4;  // 32-bit arithmetic, as the format computes it
    const std::size_t size = 4 + data_size;
    // Data that wraps to the start of the file is not contiguous with its word: read apart.
    if (!reads_ahead() || data_at < block || size > window_->buffer.size()) {
        window_->last_end = std::uint64_t{block} + size;
        if (into != nullptr) return file_.read_block(block, {into, data_size}, via_);
        std::array<std::uint8_t, 4> word;
        MARROWVALE_TRY(word_read, file_.read_exact_at(block, word, via_));
        // The word sits in its own array because drop may reuse the window's buffer.
        MARROWVALE_TRY(dropped, drop(data_at, data_size));
        window_->last_end = std::uint64_t{block} + size;
        std::uint32_t next;
        std::memcpy(&next, word.data(), sizeof next);
        return next;
    }
    // The window now starts at the block, so its word is at the front of the buffer and its data 4
    // bytes in.
    MARROWVALE_TRY(filled, fill_window(block, size));
    std::uint32_t next;
    std::memcpy(&next, window_->buffer.data(), sizeof next);
    if (into != nullptr && data_size > 0) {
        std::memcpy(into, window_->buffer.data() + 4, data_size);
    }
    return next;
}

std::expected<void, IoError> BlockReader::read_exact_at(std::uint64_t offset, std::size_t size,
                                                        std::uint8_t* into) {
    ReadWindow& window = *window_;
    if (reads_ahead() && window.holds(offset, size)) {
        if (into != nullptr && size > 0) {
            std::memcpy(into, window.buffer.data() + (offset - window.start), size);
        }
        window.last_end = offset + size;
        return {};
    }
    // What the window holds from `offset` on is copied, and the rest read straight into `into`:
    // a long run is read once, not through the window.
    std::size_t done = 0;
    if (reads_ahead() && offset >= window.start && offset - window.start < window.filled) {
        // Since holds() refused, done is less than size and the subtraction below cannot wrap. A
        // window of 600 bytes from 1000, asked for 500 at 1400, gives 200 and leaves 300 to read
        // from 1600.
        done = window.filled - static_cast<std::size_t>(offset - window.start);
        if (into != nullptr) {
            std::memcpy(into, window.buffer.data() + (offset - window.start), done);
        }
    }
    if (into != nullptr) {
        MARROWVALE_TRY(read, file_.read_exact_at(offset + done, {into + done, size - done}, via_));
    } else {
        MARROWVALE_TRY(dropped, drop(offset + done, size - done));
    }
    window.last_end = offset + size;
    return {};
}

std::expected<void, IoError> BlockReader::drop(std::uint64_t offset, std::size_t size) {
    std::array<std::uint8_t, 4096> scratch;
    ReadWindow& window = *window_;
    // The window's bytes are given up to the chunks read here; its last chunk stays readable.
    const std::span<std::uint8_t> chunk_buffer =
        reads_ahead() ? window.buffer : std::span<std::uint8_t>(scratch);
    if (reads_ahead()) window.filled = 0;
    // Dropped bytes are still read, so a file that ends early fails here too. Through a 4096-byte
    // buffer, 10000 bytes go as 4096, 4096 and 1808.
    while (size > 0) {
        const std::size_t chunk = std::min(size, chunk_buffer.size());
        MARROWVALE_TRY(read, file_.read_exact_at(offset, chunk_buffer.first(chunk), via_));
        if (reads_ahead()) {
            window.start = offset;
            window.filled = chunk;
        }
        offset += chunk;
        size -= chunk;
    }
    return {};
}

}  // namespace marrowvale_dat::detail
