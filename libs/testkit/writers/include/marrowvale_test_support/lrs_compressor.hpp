// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace marrowvale_test_support {

// Limits of one back-reference token: a 12-bit distance and a 4-bit length biased by 2.
inline constexpr std::uint32_t LRS_MAX_DISTANCE = 4095;
inline constexpr std::uint32_t LRS_MIN_LENGTH = 2;
inline constexpr std::uint32_t LRS_MAX_LENGTH = 17;

// Compresses `data` into the archive's compressed-file form: the 4-byte little-endian length of
// `data`, then flag-byte groups of eight literal or back-reference tokens. Greedy hash-chain
// matching inside a 4095-byte window; no end marker, since decoding stops once the declared length
// is produced. Every back-reference points into bytes already produced (never clamped) and may
// overlap the bytes it produces. Throws std::length_error for data of 4 GiB or more.
std::vector<std::uint8_t> compress_lrs(std::span<const std::uint8_t> data);

// `length` bytes of `byte` compressed into about an eighth as many: one literal, then the longest
// back-references of distance 1. A file cheap to store and costly to hold decompressed.
std::vector<std::uint8_t> long_run_lrs(std::uint32_t length, std::uint8_t byte);

// Builds a token stream by hand, for hand-made and damaged inputs. Tokens are grouped eight to a
// flag byte, first token in bit 7; a flag byte is started by the first token that needs one, and
// its unused low bits stay 0.
class LrsStreamBuilder {
public:
    LrsStreamBuilder& literal(std::uint8_t byte);
    LrsStreamBuilder& literals(std::span<const std::uint8_t> bytes);
    LrsStreamBuilder& literals(std::string_view text);

    // A back-reference by its meaning; throws std::invalid_argument outside distance 1..4095 and
    // length 2..17 (use backref_bytes or end_marker for anything else).
    LrsStreamBuilder& backref(std::uint32_t distance, std::uint32_t length);
    // A back-reference token from its two raw bytes: distance b0 | (b1 & 0xF0) << 4, length
    // (b1 & 0x0F) + 2.
    LrsStreamBuilder& backref_bytes(std::uint8_t b0, std::uint8_t b1);
    // A back-reference of distance 0, which ends decoding; `low_nibble` fills the length bits.
    LrsStreamBuilder& end_marker(std::uint8_t low_nibble = 0);
    // A back-reference token cut after its first byte: its flag bit is set, one byte follows.
    LrsStreamBuilder& half_backref(std::uint8_t b0);
    // One byte appended to the stream outside the token bookkeeping (a stray flag byte, trailing
    // garbage). Tokens added afterwards still count within the group they belong to.
    LrsStreamBuilder& raw(std::uint8_t byte);

    // The token stream alone, without the length prefix.
    const std::vector<std::uint8_t>& stream() const { return stream_; }
    // The declared length, little-endian, followed by the token stream.
    std::vector<std::uint8_t> bytes(std::uint32_t declared_length) const;

private:
    void start_token(bool is_backref);

    std::vector<std::uint8_t> stream_;
    std::size_t flag_position_ = 0;
    unsigned tokens_in_group_ = 8;  // 8 means no open group: the next token starts one
};

}  // namespace marrowvale_test_support
