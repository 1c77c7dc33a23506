// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/error.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace marrowvale_dat::detail {

// Room for a file's bytes, asked for once their length is known: a vector that grows to it, or a
// caller's buffer, which may be too small.
class FileRoom {
public:
    virtual std::expected<std::span<std::uint8_t>, DatError> room_for(std::uint64_t length) = 0;

protected:
    ~FileRoom() = default;
};

// A vector grown to the length asked for; memory that cannot be had is an error of `who`
// ("cannot hold its 157286400 decompressed bytes: out of memory"), not an exception.
class VectorRoom final : public FileRoom {
public:
    VectorRoom(std::vector<std::uint8_t>& bytes, const ErrorSite& who, bool decompressed)
        : bytes_(bytes), who_(who), decompressed_(decompressed) {}
    std::expected<std::span<std::uint8_t>, DatError> room_for(std::uint64_t length) override;

private:
    std::vector<std::uint8_t>& bytes_;
    ErrorSite who_;
    bool decompressed_;
};

// `bytes` bytes of the file `who` reads that could not be had, decompressed or as stored.
DatError out_of_memory(std::uint64_t bytes, bool decompressed, const ErrorSite& who);

// The most bytes the compressed bytes `stored` decode to: their declared length, bounded by what
// the stream that follows it can produce; all of them when there are fewer than 4.
std::uint64_t decompressed_length(std::span<const std::uint8_t> stored);
// The same, told from the declared length and the number of stored bytes alone.
std::uint64_t decompressed_length(std::uint32_t declared, std::uint64_t stored_size);

// Decodes the compressed bytes `stored` into room for decompressed_length(stored) bytes; the
// number written, which a damaged stream may leave short of that. What decompress_lrs gives, and
// the one decoder every reader of a compressed file goes through. Once `stop` is set it ends
// soon, wherever it is: its output is then cut short, for a caller that will not use it.
std::expected<std::size_t, DatError> decompress_into(std::span<const std::uint8_t> stored,
                                                     FileRoom& room,
                                                     const std::atomic<bool>* stop = nullptr);

}  // namespace marrowvale_dat::detail
