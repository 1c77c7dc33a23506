#include <marrowvale_dat/utils.hpp>

#include <algorithm>
#include <cstring>

namespace marrowvale_dat::utils {

namespace {

// The most output M token bytes can ever produce. A group of a flag byte and eight
// back-references is 17 bytes and yields at most 8 x 17 = 136 bytes; a partial group of fewer than
// 17 bytes yields at most 7 x 17 = 119. So M = 17q + r bytes yield at most 136q + 119, strictly
// less than 136(q + 1): a buffer of that size can never be filled by the stream.
std::uint64_t most_output_of(std::uint64_t token_bytes) {
    return (token_bytes / 17 + 1) * 136;
}

}  // namespace

std::vector<std::uint8_t> decompress_lrs(std::span<const std::uint8_t> input) {
    if (input.size() < 4) return {input.begin(), input.end()};

    std::uint32_t declared = 0;
    std::memcpy(&declared, input.data(), sizeof declared);
    if (declared == 0) return {};

    const std::span<const std::uint8_t> stream = input.subspan(4);
    const std::size_t stream_length = stream.size();

    // A damaged length can declare 4 GiB in a few bytes: reserve only what the stream can fill.
    // When the cap is below the declared length, the stream ends before the cap is reached, so
    // stopping at the cap is the same as stopping at the declared length.
    const std::size_t limit = static_cast<std::size_t>(
        std::min<std::uint64_t>(declared, most_output_of(stream_length)));
    std::vector<std::uint8_t> out(limit);
    std::uint8_t* const output = out.data();

    std::size_t produced = 0;
    std::size_t i = 0;
    unsigned mask = 0;
    unsigned flags = 0;
    while (i < stream_length) {
        if (mask == 0) {
            flags = stream[i++];
            mask = 0x80;
        }
        if ((flags & mask) != 0) {
            if (i + 1 >= stream_length) break;
            const unsigned b0 = stream[i];
            const unsigned b1 = stream[i + 1];
            const std::size_t distance = b0 | ((b1 & 0xF0u) << 4);
            const std::size_t length = (b1 & 0x0Fu) + 2;
            // Distance 0 marks the end; a reference before any output has nothing to copy.
            if (distance == 0 || produced == 0) break;
            // Each byte's source is taken from the output as it grows, so a reference may overlap
            // what it produces; a distance beyond the output is clamped to its first byte.
            for (std::size_t k = 0; k < length; ++k) {
                if (produced == limit) break;
                output[produced] = output[produced >= distance ? produced - distance : 0];
                ++produced;
            }
            if (produced == limit) break;
            i += 2;
        } else {
            if (i >= stream_length) break;
            output[produced++] = stream[i++];
            if (produced == limit) break;
        }
        mask >>= 1;
    }
    out.resize(produced);
    return out;
}

}  // namespace marrowvale_dat::utils
