// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/read_error.hpp>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <vector>

namespace marrowvale_dat {

// A read position over one file's bytes, its own or borrowed. Every read checks that its bytes are
// all there before it takes any of them; the position may stand past the end (alignment can put it
// there), and then every read fails. Reads fail only with ReadError (end of data, or a position
// that would overflow), whose offset is the position the read began at, which a failed read leaves
// unmoved.
class MARROWVALE_DAT_EXPORT ByteCursor {
public:
    ByteCursor() = default;
    explicit ByteCursor(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    // Over bytes the caller owns, not copied: they must outlive the cursor and its copies.
    static ByteCursor borrowing(std::span<const std::uint8_t> bytes) {
        ByteCursor cursor;
        cursor.borrowed_ = bytes;
        cursor.borrows_ = true;
        return cursor;
    }

    std::uint64_t position() const { return position_; }
    void set_position(std::uint64_t position) { position_ = position; }
    std::span<const std::uint8_t> bytes() const {
        return borrows_ ? borrowed_ : std::span<const std::uint8_t>(bytes_);
    }

    // Bytes left after the position; 0 when it stands at or past the end.
    std::uint64_t remaining() const {
        const std::size_t size = bytes().size();
        return position_ < size ? size - position_ : 0;
    }

    std::expected<std::uint8_t, ReadError> read_u8() { return read_scalar<std::uint8_t>(); }
    std::expected<std::uint32_t, ReadError> read_u32() { return read_scalar<std::uint32_t>(); }
    std::expected<std::int32_t, ReadError> read_i32() { return read_scalar<std::int32_t>(); }
    std::expected<float, ReadError> read_f32() { return read_scalar<float>(); }

    // A fixed-size byte array; its own message when too few bytes remain.
    template <std::size_t N>
    std::expected<std::array<std::uint8_t, N>, ReadError> read_array() {
        if (remaining() < N) {
            return std::unexpected(ReadError{
                IoError::unexpected_eof("not enough bytes in reader"), {}, {}, position_});
        }
        std::array<std::uint8_t, N> out;
        std::memcpy(out.data(), bytes().data() + position_, N);
        position_ += N;
        return out;
    }

    // Advances to the next multiple of `alignment` (a power of two) without reading.
    std::expected<void, ReadError> align_to(std::uint64_t alignment);

private:
    template <class T>
    std::expected<T, ReadError> read_scalar() {
        static_assert(std::endian::native == std::endian::little, "little-endian hosts only");
        if (remaining() < sizeof(T)) return std::unexpected(ReadError::end_of_data(position_));
        T value;
        std::memcpy(&value, bytes().data() + position_, sizeof(T));
        position_ += sizeof(T);
        return value;
    }

    std::vector<std::uint8_t> bytes_;
    std::span<const std::uint8_t> borrowed_;
    bool borrows_ = false;
    std::uint64_t position_ = 0;
};

}  // namespace marrowvale_dat
