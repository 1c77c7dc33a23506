// SPDX-License-Identifier: MIT
#include <marrowvale_dat/byte_cursor.hpp>

#include <limits>

namespace marrowvale_dat {

// Rounds the cursor's position up to the next multiple of `alignment`, which has to be a nonzero
// power of two for the mask to give the remainder.
std::expected<void, ReadError> ByteCursor::align_to(std::uint64_t alignment) {
    const std::uint64_t misalignment = position_ & (alignment - 1);
    if (misalignment == 0) return {};
    const std::uint64_t step = alignment - misalignment;
    // Tested by subtraction because the sum itself could wrap; a refused step leaves the position
    // unmoved.
    if (position_ > std::numeric_limits<std::uint64_t>::max() - step) {
        return std::unexpected(
            ReadError{IoError{error::IoErrorKind::InvalidInput,
                              "invalid seek to a negative or overflowing position", std::nullopt},
                      {},
                      {},
                      position_});
    }
    position_ += step;
    return {};
}

}  // namespace marrowvale_dat
