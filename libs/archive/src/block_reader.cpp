#include "block_reader.hpp"

#include <marrowvale_common/try.hpp>

#include <cstring>

namespace marrowvale_dat::detail {

using error::IoError;

std::expected<std::uint32_t, IoError> BlockReader::read_block_elsewhere(
    std::uint32_t block, std::span<std::uint8_t> data) {
    const std::uint32_t data_at = block + 4;  // 32-bit arithmetic, as the format computes it
    // Data that wraps to the start of the file is not contiguous with its word: read apart.
    if (!reads_ahead_ || data_at < block) return file_.read_block(block, data, via_);
    // Outside the window: fill it from this block on, reading ahead once the chain runs straight.
    const std::size_t size = 4 + data.size();
    const bool straight_on = block == last_block_end_;
    last_block_end_ = std::uint64_t{block} + size;
    window_filled_ = 0;
    const std::span<std::uint8_t> ahead(window_.data(), straight_on ? WINDOW_SIZE : size);
    MARROWVALE_TRY(got, file_.read_ahead_at(block, ahead, size, via_));
    window_start_ = block;
    window_filled_ = *got;
    std::uint32_t next;
    std::memcpy(&next, window_.data(), sizeof next);
    if (!data.empty()) std::memcpy(data.data(), window_.data() + 4, data.size());
    return next;
}

std::expected<void, IoError> BlockReader::read_exact_at(std::uint64_t offset,
                                                        std::span<std::uint8_t> out) {
    if (!reads_ahead_ || !in_window(offset, out.size())) {
        return file_.read_exact_at(offset, out, via_);
    }
    if (!out.empty()) {
        std::memcpy(out.data(), window_.data() + (offset - window_start_), out.size());
    }
    return {};
}

}  // namespace marrowvale_dat::detail
