#include "block_reader.hpp"

#include <marrowvale_common/try.hpp>

#include <algorithm>
#include <cstring>

namespace marrowvale_dat::detail {

using error::IoError;

std::expected<void, IoError> BlockReader::fill_window(std::uint64_t offset, std::size_t least) {
    ReadWindow& window = *window_;
    const bool straight_on = offset == window.last_end;
    window.ahead =
        straight_on ? std::min(std::max(window.ahead * 2, 2 * least), window.buffer.size()) : 0;
    const std::size_t wanted = std::max(least, window.ahead);
    window.filled = 0;
    MARROWVALE_TRY(got, file_.read_ahead_at(offset, window.buffer.first(wanted), least, via_));
    window.start = offset;
    window.filled = *got;
    window.last_end = offset + least;
    return {};
}

std::expected<std::uint32_t, IoError> BlockReader::read_block_elsewhere(
    std::uint32_t block, std::span<std::uint8_t> data) {
    const std::uint32_t data_at = block + 4;  // 32-bit arithmetic, as the format computes it
    const std::size_t size = 4 + data.size();
    // Data that wraps to the start of the file is not contiguous with its word: read apart.
    if (!reads_ahead() || data_at < block || size > window_->buffer.size()) {
        window_->last_end = std::uint64_t{block} + size;
        return file_.read_block(block, data, via_);
    }
    MARROWVALE_TRY(filled, fill_window(block, size));
    std::uint32_t next;
    std::memcpy(&next, window_->buffer.data(), sizeof next);
    if (!data.empty()) std::memcpy(data.data(), window_->buffer.data() + 4, data.size());
    return next;
}

std::expected<void, IoError> BlockReader::read_exact_at(std::uint64_t offset,
                                                        std::span<std::uint8_t> out) {
    ReadWindow& window = *window_;
    if (reads_ahead() && window.holds(offset, out.size())) {
        if (!out.empty()) {
            std::memcpy(out.data(), window.buffer.data() + (offset - window.start), out.size());
        }
        window.last_end = offset + out.size();
        return {};
    }
    // What the window holds from `offset` on is copied, and the rest read straight into `out`:
    // a long run is read once, not through the window.
    std::size_t done = 0;
    if (reads_ahead() && offset >= window.start && offset - window.start < window.filled) {
        done = window.filled - static_cast<std::size_t>(offset - window.start);
        std::memcpy(out.data(), window.buffer.data() + (offset - window.start), done);
    }
    MARROWVALE_TRY(read, file_.read_exact_at(offset + done, out.subspan(done), via_));
    window.last_end = offset + out.size();
    return {};
}

}  // namespace marrowvale_dat::detail
