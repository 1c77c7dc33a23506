// SPDX-License-Identifier: MIT
#include <marrowvale_dat/utils.hpp>

#include "decompress_into.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace marrowvale_dat::utils {

namespace {

// A group: one flag byte and eight tokens, each a literal byte or a two-byte back-reference of at
// most 17 bytes. So a group reads at most 17 input bytes and writes at most 136 output bytes.
constexpr std::size_t GROUP_INPUT = 17;
constexpr std::size_t GROUP_OUTPUT = 136;
// The fast path's copies may write up to this many bytes past a token's end (later tokens
// overwrite them, and the output is cut to its length at the end).
constexpr std::size_t WILD_SLACK = 16;

// The most output M token bytes can ever produce: M = 17q + r bytes yield at most 136q + 119
// (a partial group of fewer than 17 bytes holds at most seven back-references), strictly less
// than 136(q + 1). A buffer of that size can never be filled by the stream.
std::uint64_t most_output_of(std::uint64_t token_bytes) {
    return (token_bytes / GROUP_INPUT + 1) * GROUP_OUTPUT;
}

struct Decoder {
    const std::uint8_t* stream;
    std::size_t stream_length;
    std::uint8_t* output;
    std::size_t limit;  // output bytes at which decoding stops
    std::size_t produced = 0;
    std::size_t i = 0;
    unsigned mask = 0;
    unsigned flags = 0;
    const std::atomic<bool>* stop = nullptr;
    static constexpr std::size_t STOP_EVERY = std::size_t{1} << 20;

    // Whole groups, while every byte a group could read is there and every byte it could write,
    // wild copies included, fits: no per-token bounds checks are needed inside. Returns false when
    // decoding ended (an end marker, a reference before any output, or `stop`). `stop` is looked
    // at after every STOP_EVERY bytes of output, so that a stream of gigabytes ends soon after it
    // is set.
    bool fast_groups() {
        for (;;) {
            const bool looks = stop != nullptr && limit - produced > STOP_EVERY;
            if (!groups_before(looks ? produced + STOP_EVERY : limit)) return false;
            if (!looks || i + GROUP_INPUT > stream_length) return true;
            if (stop->load(std::memory_order_relaxed)) return false;
        }
    }

    // Whole groups while they fit before output byte `pause`.
    bool groups_before(std::size_t pause) {
        while (i + GROUP_INPUT <= stream_length && produced + GROUP_OUTPUT + WILD_SLACK <= pause) {
            flags = stream[i++];
            if (flags == 0) {
                std::memcpy(output + produced, stream + i, 8);
                produced += 8;
                i += 8;
                continue;
            }
            for (unsigned bit = 0x80; bit != 0; bit >>= 1) {
                if ((flags & bit) == 0) {
                    output[produced++] = stream[i++];
                    continue;
                }
                const unsigned b0 = stream[i];
                const unsigned b1 = stream[i + 1];
                const std::size_t distance = b0 | ((b1 & 0xF0u) << 4);
                const std::size_t length = (b1 & 0x0Fu) + 2;
                if (distance == 0 || produced == 0) return false;
                copy_match(distance, length);
                i += 2;
            }
        }
        return true;
    }

    // Copies a back-reference in the fast path, producing exactly what the per-byte rule does.
    void copy_match(std::size_t distance, std::size_t length) {
        if (distance > produced) {
            copy_clamped(distance, length);
            return;
        }
        std::uint8_t* to = output + produced;
        if (distance >= 16) {
            // Source and destination cannot overlap within 16 bytes.
            const std::uint8_t* from = to - distance;
            std::memcpy(to, from, 16);
            if (length > 16) to[16] = from[16];
        } else if (distance >= 8) {
            const std::uint8_t* from = to - distance;
            for (std::size_t k = 0; k < length; k += 8) std::memcpy(to + k, from + k, 8);
        } else if (distance == 1) {
            std::memset(to, to[-1], length);
        } else {
            // Overlapping: each byte's source was written just before it.
            const std::uint8_t* from = to - distance;
            for (std::size_t k = 0; k < length; ++k) to[k] = from[k];
        }
        produced += length;
    }

    // A distance beyond the output so far copies the first output byte until the output has
    // grown past the distance.
    void copy_clamped(std::size_t distance, std::size_t length) {
        for (std::size_t k = 0; k < length; ++k) {
            output[produced] = output[produced >= distance ? produced - distance : 0];
            ++produced;
        }
    }

    // Token by token with every check, from wherever the fast path stopped to the end.
    void careful_tokens() {
        while (i < stream_length) {
            if (mask == 0) {
                flags = stream[i++];
                mask = 0x80;
            }
            if ((flags & mask) != 0) {
                if (i + 1 >= stream_length) return;
                const unsigned b0 = stream[i];
                const unsigned b1 = stream[i + 1];
                const std::size_t distance = b0 | ((b1 & 0xF0u) << 4);
                const std::size_t length = (b1 & 0x0Fu) + 2;
                // Distance 0 marks the end; a reference before any output has nothing to copy.
                if (distance == 0 || produced == 0) return;
                for (std::size_t k = 0; k < length; ++k) {
                    if (produced == limit) return;
                    output[produced] = output[produced >= distance ? produced - distance : 0];
                    ++produced;
                }
                if (produced == limit) return;
                i += 2;
            } else {
                if (i >= stream_length) return;
                output[produced++] = stream[i++];
                if (produced == limit) return;
            }
            mask >>= 1;
        }
    }
};

}  // namespace

std::vector<std::uint8_t> decompress_lrs(std::span<const std::uint8_t> input) {
    std::vector<std::uint8_t> out;
    detail::VectorRoom room(out, {}, true);
    // A vector's room fails only for want of memory, which this call throws as a vector would.
    const auto written = detail::decompress_into(input, room);
    if (!written) throw std::bad_alloc();
    out.resize(*written);
    return out;
}

}  // namespace marrowvale_dat::utils

namespace marrowvale_dat::detail {

// A damaged length can declare 4 GiB in a few bytes: the room asked for is only what the stream can
// fill. When that is below the declared length the stream ends before filling it, so stopping
// there is the same as stopping at the declared length.
std::uint64_t decompressed_length(std::uint32_t declared, std::uint64_t stored_size) {
    if (stored_size < 4) return stored_size;
    return std::min<std::uint64_t>(declared, utils::most_output_of(stored_size - 4));
}

std::uint64_t decompressed_length(std::span<const std::uint8_t> stored) {
    if (stored.size() < 4) return stored.size();
    std::uint32_t declared = 0;
    std::memcpy(&declared, stored.data(), sizeof declared);
    return decompressed_length(declared, stored.size());
}

std::expected<std::span<std::uint8_t>, DatError> VectorRoom::room_for(std::uint64_t length) {
    try {
        bytes_.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return std::unexpected(out_of_memory(length, decompressed_, who_));
    }
    return std::span(bytes_);
}

DatError out_of_memory(std::uint64_t bytes, bool decompressed, const ErrorSite& who) {
    return DatError(IoError::out_of_memory(bytes, decompressed), who);
}

std::expected<std::size_t, DatError> decompress_into(std::span<const std::uint8_t> stored,
                                                     FileRoom& room,
                                                     const std::atomic<bool>* stop) {
    const auto limit = static_cast<std::size_t>(decompressed_length(stored));
    auto out = room.room_for(limit);
    if (!out) return std::unexpected(std::move(out.error()));
    if (stored.size() < 4) {
        std::copy(stored.begin(), stored.end(), out->begin());
        return stored.size();
    }
    if (limit == 0) return 0;
    utils::Decoder decoder{.stream = stored.data() + 4,
                           .stream_length = stored.size() - 4,
                           .output = out->data(),
                           .limit = limit,
                           .stop = stop};
    // The fast path stops only at a group boundary, where the careful path picks up.
    if (decoder.fast_groups()) decoder.careful_tokens();
    return decoder.produced;
}

}  // namespace marrowvale_dat::detail
