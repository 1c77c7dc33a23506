// SPDX-License-Identifier: MIT
#include <marrowvale_test_support/lrs_compressor.hpp>

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>

namespace marrowvale_test_support {

namespace {

// Matches shorter than the hashed prefix are not looked for: a 2-byte reference saves one flag bit.
constexpr std::uint32_t HASHED_PREFIX = 3;
// How many earlier positions with the same hash are tried; bounds the work on long runs.
constexpr unsigned MAX_CHAIN_STEPS = 32;
// The chain links are kept for the last 4096 positions only, which covers every usable distance.
constexpr std::size_t RING_SIZE = 4096;
// The ring must outsize the largest distance so that a link still in reach is not overwritten, and
// must be a power of two for the index masks below.
static_assert(RING_SIZE > LRS_MAX_DISTANCE && std::has_single_bit(RING_SIZE));

void append_u32_le(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Opens a new flag byte before every eighth token and marks back-references in it, first token
// in bit 7.
void mark_token(std::vector<std::uint8_t>& stream, std::size_t& flag_position,
                unsigned& tokens_in_group, bool is_backref) {
    // A count of 8 means the group is full, and it is also the starting value, so the first token
    // opens a flag byte. None is opened until a token needs it.
    if (tokens_in_group == 8) {
        flag_position = stream.size();
        stream.push_back(0);
        tokens_in_group = 0;
    }
    // The third token of a group has tokens_in_group = 2 and so sets 0x80 >> 2 = 0x20. Literals
    // leave their bit 0.
    if (is_backref) stream[flag_position] |= static_cast<std::uint8_t>(0x80u >> tokens_in_group);
    ++tokens_in_group;
}

std::uint8_t backref_b0(std::uint32_t distance) {
    return static_cast<std::uint8_t>(distance & 0xFF);
}

// The high nibble takes distance bits 8 to 11, the low one the length above the minimum. Distance
// 300 (0x12C) gives b0 = 0x2C and a high nibble of 1. Values out of range would spill or be cut,
// so callers check them first.
std::uint8_t backref_b1(std::uint32_t distance, std::uint32_t length) {
    return static_cast<std::uint8_t>(((distance >> 4) & 0xF0) | (length - LRS_MIN_LENGTH));
}

}  // namespace

// Writes the input length as a little-endian word, then a greedy token stream: the longest match
// found at each position is taken at once, without trying whether waiting a byte would do better.
std::vector<std::uint8_t> compress_lrs(std::span<const std::uint8_t> data) {
    if (data.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("compress_lrs: input too large for a 32-bit declared length");
    }
    const std::size_t n = data.size();
    std::vector<std::uint8_t> out;
    // Worst case: every byte a literal, plus one flag byte per eight.
    out.reserve(4 + n + n / 8 + 1);
    append_u32_le(out, static_cast<std::uint32_t>(n));
    if (n == 0) return out;

    // The table is sized to the input so that many small files do not each clear a large one.
    const int hash_bits =
        std::clamp(static_cast<int>(std::bit_width(std::min<std::size_t>(n, 1u << 15))), 8, 15);
    // Holds the latest position for each hash, or -1 for none. 1000 bytes give 10 bits and 1024
    // slots; the clamp keeps it between 256 and 32768.
    std::vector<std::int64_t> head(std::size_t{1} << hash_bits, -1);
    // Links each position to the one before it with the same hash. Inputs below 4096 bytes need
    // just n slots, as masking leaves their positions unchanged.
    std::vector<std::int64_t> previous(std::min(n, RING_SIZE), -1);
    const std::uint8_t* bytes = data.data();

    // Reads three bytes, so position + HASHED_PREFIX must not exceed n; both users test that
    // first.
    auto hash_at = [&](std::size_t position) {
        std::uint32_t prefix = bytes[position] | (bytes[position + 1] << 8) |
                               (static_cast<std::uint32_t>(bytes[position + 2]) << 16);
        return (prefix * 2654435761u) >> (32 - hash_bits);
    };
    auto insert = [&](std::size_t position) {
        if (position + HASHED_PREFIX > n) return;
        std::int64_t& slot = head[hash_at(position)];
        // The old head has to be saved as the link before the slot is overwritten, or the older
        // positions would be lost.
        previous[position & (RING_SIZE - 1)] = slot;
        slot = static_cast<std::int64_t>(position);
    };

    std::size_t flag_position = 0;
    unsigned tokens_in_group = 8;
    std::size_t position = 0;
    while (position < n) {
        std::uint32_t best_length = 0;
        std::uint32_t best_distance = 0;
        if (position + HASHED_PREFIX <= n) {
            const std::size_t limit = std::min<std::size_t>(LRS_MAX_LENGTH, n - position);
            std::int64_t candidate = head[hash_at(position)];
            for (unsigned step = 0; candidate >= 0 && step < MAX_CHAIN_STEPS; ++step) {
                const std::size_t distance = position - static_cast<std::size_t>(candidate);
                // Candidates run from newest to oldest, so once one is too far, the rest are too.
                // Stopping here also avoids following ring slots that newer positions have reused.
                if (distance > LRS_MAX_DISTANCE) break;
                // The match may run into the bytes it produces: the decoder copies byte by byte.
                const std::uint8_t* source = bytes + candidate;
                std::size_t length = 0;
                while (length < limit && source[length] == bytes[position + length]) ++length;
                // Only a strictly longer match wins, so among equal lengths the nearest is kept.
                if (length > best_length) {
                    best_length = static_cast<std::uint32_t>(length);
                    best_distance = static_cast<std::uint32_t>(distance);
                    if (length == limit) break;
                }
                candidate = previous[static_cast<std::size_t>(candidate) & (RING_SIZE - 1)];
            }
        }
        // Different prefixes can share a hash, so the best match may be shorter than three bytes;
        // those go out as literals.
        if (best_length >= HASHED_PREFIX) {
            mark_token(out, flag_position, tokens_in_group, true);
            out.push_back(backref_b0(best_distance));
            out.push_back(backref_b1(best_distance, best_length));
            // Positions inside the match are inserted as well, so that later matches can start in
            // the middle of it.
            for (std::size_t end = position + best_length; position < end; ++position) {
                insert(position);
            }
        } else {
            mark_token(out, flag_position, tokens_in_group, false);
            out.push_back(bytes[position]);
            insert(position);
            ++position;
        }
    }
    return out;
}

LrsStreamBuilder& LrsStreamBuilder::literal(std::uint8_t byte) {
    start_token(false);
    stream_.push_back(byte);
    return *this;
}

LrsStreamBuilder& LrsStreamBuilder::literals(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) literal(byte);
    return *this;
}

LrsStreamBuilder& LrsStreamBuilder::literals(std::string_view text) {
    for (char c : text) literal(static_cast<std::uint8_t>(c));
    return *this;
}

// Checks only that the values can be encoded, not that the distance stays within the output
// produced so far.
LrsStreamBuilder& LrsStreamBuilder::backref(std::uint32_t distance, std::uint32_t length) {
    if (distance < 1 || distance > LRS_MAX_DISTANCE || length < LRS_MIN_LENGTH ||
        length > LRS_MAX_LENGTH) {
        throw std::invalid_argument("LrsStreamBuilder::backref: distance or length out of range");
    }
    return backref_bytes(backref_b0(distance), backref_b1(distance, length));
}

// Takes the two bytes as given, including pairs that backref() would refuse.
LrsStreamBuilder& LrsStreamBuilder::backref_bytes(std::uint8_t b0, std::uint8_t b1) {
    start_token(true);
    stream_.push_back(b0);
    stream_.push_back(b1);
    return *this;
}

// Encodes distance 0, which backref() rejects; the low nibble takes the place of the length.
LrsStreamBuilder& LrsStreamBuilder::end_marker(std::uint8_t low_nibble) {
    return backref_bytes(0, static_cast<std::uint8_t>(low_nibble & 0x0F));
}

// The flag promises two bytes but one is stored, so whatever is appended next stands where the
// second belongs.
LrsStreamBuilder& LrsStreamBuilder::half_backref(std::uint8_t b0) {
    start_token(true);
    stream_.push_back(b0);
    return *this;
}

// Bypasses the token count, so no flag bit is used and the grouping of later tokens does not
// shift.
LrsStreamBuilder& LrsStreamBuilder::raw(std::uint8_t byte) {
    stream_.push_back(byte);
    return *this;
}

// One literal is repeated by references at distance 1, each copying bytes it has just produced.
std::vector<std::uint8_t> long_run_lrs(std::uint32_t length, std::uint8_t byte) {
    LrsStreamBuilder builder;
    if (length == 0) return builder.bytes(0);
    builder.literal(byte);
    for (std::uint32_t made = 1; made < length; made += LRS_MAX_LENGTH) {
        // If fewer than LRS_MIN_LENGTH bytes remain, the last reference is lengthened to that
        // minimum and runs past `length`, while the declared length stays exact.
        builder.backref(1, std::min(LRS_MAX_LENGTH, std::max(LRS_MIN_LENGTH, length - made)));
    }
    return builder.bytes(length);
}

// The declared length is written as given and not compared with what the tokens produce. The
// builder is unchanged, so it can be extended and read again.
std::vector<std::uint8_t> LrsStreamBuilder::bytes(std::uint32_t declared_length) const {
    std::vector<std::uint8_t> out;
    out.reserve(4 + stream_.size());
    append_u32_le(out, declared_length);
    out.insert(out.end(), stream_.begin(), stream_.end());
    return out;
}

void LrsStreamBuilder::start_token(bool is_backref) {
    mark_token(stream_, flag_position_, tokens_in_group_, is_backref);
}

}  // namespace marrowvale_test_support
