// SPDX-License-Identifier: MIT
#include <marrowvale_test_support/reference_lrs_decoder.hpp>

#include <algorithm>

namespace marrowvale_test_support {

// Decompresses a stream made of a four-byte little-endian output length and groups of one flag
// byte with up to eight items, each a literal byte or a back reference. Decoding stops at the
// declared length, or earlier with what it has when the stream ends or a reference cannot be
// followed. Input shorter than four bytes comes back unchanged.
std::vector<std::uint8_t> reference_decompress_lrs(std::span<const std::uint8_t> input) {
    if (input.size() < 4) return {input.begin(), input.end()};
    const std::uint32_t declared = input[0] | input[1] << 8 | input[2] << 16 |
                                   static_cast<std::uint32_t>(input[3]) << 24;
    if (declared == 0) return {};
    const std::span<const std::uint8_t> stream = input.subspan(4);

    // Room for all the stream can produce (at most 136 bytes per 17), so that timing it measures
    // decoding rather than reallocation.
    std::vector<std::uint8_t> out;
    out.reserve(std::min<std::uint64_t>(declared, (stream.size() / 17 + 1) * 136));
    std::size_t i = 0;
    unsigned mask = 0;
    unsigned flags = 0;
    while (i < stream.size()) {
        if (mask == 0) {
            flags = stream[i++];
            mask = 0x80;
        }
        if ((flags & mask) != 0) {
            if (i + 1 >= stream.size()) break;
            // The second byte is shared: 0x34 0x12 gives distance 0x134 from its high half and
            // length 2 + 2 = 4 from its low half.
            const unsigned distance = stream[i] | (stream[i + 1] & 0xF0u) << 4;
            const unsigned length = (stream[i + 1] & 0x0Fu) + 2;
            if (distance == 0 || out.empty()) break;
            bool full = false;
            for (unsigned k = 0; k < length; ++k) {
                if (out.size() == declared) {
                    full = true;
                    break;
                }
                const std::size_t n = out.size();
                // Copying byte by byte lets a reference read its own output: distance 1 repeats
                // the last byte. A distance reaching before the start reads the first byte.
                out.push_back(out[n >= distance ? n - distance : 0]);
            }
            if (full || out.size() == declared) break;
            i += 2;
        } else {
            if (i >= stream.size()) break;
            out.push_back(stream[i++]);
            if (out.size() == declared) break;
        }
        mask >>= 1;
    }
    return out;
}

}  // namespace marrowvale_test_support
