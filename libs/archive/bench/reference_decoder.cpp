/*
 * Decodes a little-endian 32-bit output length followed by groups of one flag byte and up to eight
 * tokens. Flag bits go from the top down: a set bit is a two-byte back-reference, a clear one a
 * literal byte. Decoding stops at the declared length, or earlier with the bytes it has when the
 * input runs out or a reference is unusable.
 */
#include "reference_decoder.hpp"

#include <algorithm>
#include <cstddef>

namespace marrowvale_bench {

std::vector<std::uint8_t> decompress_lrs_reference(std::span<const std::uint8_t> input) {
    if (input.size() < 4) return {input.begin(), input.end()};

    const std::uint32_t declared = std::uint32_t{input[0]} | std::uint32_t{input[1]} << 8 |
                                   std::uint32_t{input[2]} << 16 | std::uint32_t{input[3]} << 24;
    // The length test after a literal follows its push, so a length of 0 would be stepped over and
    // never met.
    if (declared == 0) return {};

    const std::span<const std::uint8_t> stream = input.subspan(4);
    const std::size_t m = stream.size();

    // 17 stream bytes (a flag byte and eight back-references) produce at most 136 bytes.
    std::vector<std::uint8_t> out;
    out.reserve(std::min<std::uint64_t>(declared, (std::uint64_t{m} / 17 + 1) * 136));

    std::size_t i = 0;
    unsigned mask = 0;
    unsigned flags = 0;
    while (i < m) {
        if (mask == 0) {
            flags = stream[i];
            i = i + 1;
            mask = 0x80;
        }
        if ((flags & mask) != 0) {
            if (i + 1 >= m) break;
            const unsigned b0 = stream[i];
            const unsigned b1 = stream[i + 1];
            // Bytes 0x05 0x13 give distance 5 + 256 * 1 = 261 and length 3 + 2 = 5.
            const std::size_t distance = b0 + 256 * (b1 >> 4);
            const std::size_t length = (b1 & 0x0F) + 2;
            if (distance == 0) break;
            if (out.empty()) break;  // nothing to copy from
            for (std::size_t k = 0; k < length; ++k) {
                if (out.size() == declared) break;
                const std::size_t n = out.size();
                // Since n grows with each byte copied, a reference may overlap its own output:
                // distance 1 repeats the last byte.
                const std::size_t source = n > distance ? n - distance : 0;
                const std::uint8_t byte = out[source];
                out.push_back(byte);
            }
            if (out.size() == declared) break;
            i = i + 2;
        } else {
            if (i >= m) break;
            out.push_back(stream[i]);
            i = i + 1;
            if (out.size() == declared) break;
        }
        mask = mask >> 1;
    }
    return out;
}

}  // namespace marrowvale_bench
