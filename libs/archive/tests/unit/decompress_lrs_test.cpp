// SPDX-License-Identifier: MIT
#include <marrowvale_dat/utils.hpp>
#include <marrowvale_test_support/lrs_compressor.hpp>
#include <marrowvale_test_support/reference_lrs_decoder.hpp>
#include <marrowvale_test_support/seeded_random.hpp>

#include "decompress_into.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using marrowvale_dat::utils::decompress_lrs;

// Checks the LRS decoder against small hand-written streams, then against a reference decoder on
// seeded ones. A stream is a four-byte little-endian declared length, then groups of one flag byte
// and up to eight tokens. Flag bits are read from the top down: a clear bit means a literal byte,
// a set bit a two-byte back-reference. In the differential half, mixed_data makes plain data,
// compress_lrs turns it into a stream, some tests damage that stream, and expect_agrees runs both
// decoders on it.
struct DecodeCase {
    const char* label;
    Bytes input;
    Bytes expected;
};

// Round brackets matter: Bytes{count, byte} would be a list of two elements.
Bytes repeat(std::uint8_t byte, std::size_t count) { return Bytes(count, byte); }

TEST(DecompressLrs, DecodesTheWorkedExamples) {
    // Lengths are stored less two. In the first row flag 0x10 marks the fourth token, and 0x03,
    // 0x01 means distance 3, length 1 + 2 = 3. In the row with 0xFF, 0x02 the distance 255 reaches
    // before the start, so x is copied each time, and the declared length 5 cuts the four-byte
    // copy after three.
    const DecodeCase cases[] = {
        {"literals then a back-reference, stopping at the declared length",
         {0x06, 0, 0, 0, 0x10, 'a', 'b', 'c', 0x03, 0x01}, {'a', 'b', 'c', 'a', 'b', 'c'}},
        {"a declared length the stream cannot reach returns the short output",
         {0x0A, 0, 0, 0, 0x10, 'a', 'b', 'c', 0x03, 0x01}, {'a', 'b', 'c', 'a', 'b', 'c'}},
        {"an overlapping back-reference repeats the last byte",
         {0x08, 0, 0, 0, 0x40, 'a', 0x01, 0x05}, repeat('a', 8)},
        {"distance 0 ends the stream whatever the length nibble says",
         {0x10, 0, 0, 0, 0x40, 'a', 0x00, 0x0F, 'b'}, {'a'}},
        {"a stream ending in a flag byte stops there",
         {0x10, 0, 0, 0, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x80},
         Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}},
        {"a back-reference with one byte left stops", {0x10, 0, 0, 0, 0x40, 'a', 0x01}, {'a'}},
        {"a distance beyond the output copies its first byte",
         {0x05, 0, 0, 0, 0x20, 'x', 'y', 0xFF, 0x02}, {'x', 'y', 'x', 'x', 'x'}},
        {"a back-reference before any output has nothing to copy and ends decoding",
         {0x05, 0, 0, 0, 0x80, 0x01, 0x00, 'a'}, {}},
        {"bytes after the declared length are ignored",
         {0x02, 0, 0, 0, 0x00, 'a', 'b', 'c', 'd'}, {'a', 'b'}},
        {"a zero declared length gives nothing", {0, 0, 0, 0, 0x00, 'a'}, {}},
        {"four bytes give nothing", {0x05, 0, 0, 0}, {}},
        {"one byte is returned unchanged", {0x07}, {0x07}},
        {"three bytes are returned unchanged", {1, 2, 3}, {1, 2, 3}},
        {"nothing stays nothing", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decompress_lrs(c.input), c.expected) << c.label;
    }
}

TEST(DecompressLrs, SplitsABackReferenceIntoDistanceAndLength) {
    // b0 = 0x34, b1 = 0x5A: distance 0x534 (1332), length 12. Build 1332 literals, then the
    // reference, which must copy the first 12 of them.
    Bytes input = {0, 0, 0, 0};
    Bytes expected;
    // An index, not a pointer, because push_back may reallocate the buffer.
    std::size_t flag_at = 0;
    for (std::size_t i = 0; i < 1332; ++i) {
        if (i % 8 == 0) {
            flag_at = input.size();
            input.push_back(0x00);
        }
        input.push_back(static_cast<std::uint8_t>(i * 7));
        expected.push_back(static_cast<std::uint8_t>(i * 7));
    }
    // flag_at still names the last group's flag, written at i = 1328. Its four literals take bits
    // 7 to 4, which leaves bit 3, 0x08, for the reference.
    input[flag_at] = 0x08;  // 1332 = 166 x 8 + 4: the reference is the fifth token of its group
    input.push_back(0x34);
    input.push_back(0x5A);
    expected.insert(expected.end(), expected.begin(), expected.begin() + 12);
    const auto declared = static_cast<std::uint32_t>(expected.size());
    // Fills in the placeholder header now that the length is known: 1332 + 12 = 1344 is 0x540, so
    // the bytes are 0x40 and 0x05 and the upper two stay zero.
    input[0] = static_cast<std::uint8_t>(declared);
    input[1] = static_cast<std::uint8_t>(declared >> 8);
    EXPECT_EQ(decompress_lrs(input), expected);
}

TEST(DecompressLrs, ReservesOnlyWhatTheInputCanProduce) {
    // Declares 4 GiB in eight bytes: a literal and one overlapping reference of 17 bytes.
    const Bytes input = {0xFF, 0xFF, 0xFF, 0xFF, 0x40, 'z', 0x01, 0x0F};
    const Bytes output = decompress_lrs(input);
    EXPECT_EQ(output, repeat('z', 18));
    // 136 is 8 x 17: the input size times the longest reference. Reserving the declared length
    // would ask for 4 GiB.
    EXPECT_LE(output.capacity(), 136u);
}

TEST(DecompressLrs, NeverProducesMoreThanTheDeclaredLength) {
    // The tokens could give 1 + 17 bytes, so decoding has to stop inside the reference, after two
    // copied bytes.
    const Bytes input = {0x03, 0, 0, 0, 0x40, 'q', 0x01, 0x0F};
    EXPECT_EQ(decompress_lrs(input), repeat('q', 3));
}

}  // namespace

namespace differential {

using marrowvale_test_support::compress_lrs;
using marrowvale_test_support::reference_decompress_lrs;

// Seeded, so a failure names a reproducible case.
using Random = marrowvale_test_support::SeededRandom;
using marrowvale_test_support::random_bytes;

// Data with the shapes compressors meet: runs, short repeats, text-like and random stretches.
Bytes mixed_data(Random& random, std::size_t length) {
    Bytes out;
    while (out.size() < length) {
        switch (random.next() % 4) {
            case 0: out.insert(out.end(), 1 + random.next() % 300, random.byte()); break;
            case 1: {
                // Ranges from 1 to one past the current size, capped at 4200. A reference has 12
                // bits of distance, at most 4095, so some repeats lie out of its reach. On empty
                // output the distance is 1: one random byte, then copies of it.
                const std::size_t distance =
                    1 + random.next() % std::min<std::size_t>(out.size() + 1, 4200);
                const std::size_t count = 2 + random.next() % 40;
                for (std::size_t k = 0; k < count; ++k) {
                    out.push_back(out.size() >= distance ? out[out.size() - distance]
                                                         : random.byte());
                }
                break;
            }
            case 2:
                for (std::size_t k = random.next() % 60; k > 0; --k) {
                    out.push_back(static_cast<std::uint8_t>('a' + random.next() % 26));
                }
                break;
            default: {
                const Bytes noise = random_bytes(random, random.next() % 50);
                out.insert(out.end(), noise.begin(), noise.end());
            }
        }
    }
    // The last stretch may overshoot, so the surplus is cut off.
    out.resize(length);
    return out;
}

void expect_agrees(const Bytes& input, const char* kind, std::size_t case_number) {
    // A failed ASSERT returns only from this helper; the caller's loop goes on to its next case.
    ASSERT_EQ(decompress_lrs(input), reference_decompress_lrs(input))
        << kind << " case " << case_number << ", " << input.size() << " input bytes";
}

// A pass that is stopped does not wait for a stream of gigabytes to end.
TEST(DecompressLrs, EndsSoonOnceStopped) {
    constexpr std::uint32_t LENGTH = 64u << 20;
    const Bytes stored = marrowvale_test_support::long_run_lrs(LENGTH, 'a');
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "not stopped");
        // Set before decoding starts, so the result does not hang on the timing of a second
        // thread.
        const std::atomic<bool> stop{stopped};
        Bytes out;
        marrowvale_dat::detail::VectorRoom room(out, {}, true);
        const auto written = marrowvale_dat::detail::decompress_into(stored, room, &stop);
        ASSERT_TRUE(written.has_value());
        if (stopped) {
            // A stopped pass still returns a count, not an error, and may write a little first:
            // under 2 MiB of the 64 MiB.
            EXPECT_LT(*written, std::size_t{2} << 20);
        } else {
            EXPECT_EQ(*written, LENGTH);
        }
    }
}

TEST(DecompressLrsDifferential, AgreesWithTheReferenceOnCompressedData) {
    Random random{1};
    for (std::size_t n = 0; n < 300; ++n) {
        const Bytes data = mixed_data(random, random.next() % (n < 250 ? 3000 : 200000));
        const Bytes stream = compress_lrs(data);
        expect_agrees(stream, "compressed", n);
        // Comparing with the source data catches a mistake that both decoders share.
        ASSERT_EQ(decompress_lrs(stream), data) << "round trip " << n;
    }
}

TEST(DecompressLrsDifferential, AgreesWithTheReferenceOnRandomStreams) {
    Random random{2};
    for (std::size_t n = 0; n < 3000; ++n) {
        Bytes input = random_bytes(random, random.next() % 2000);
        // Mostly plausible declared lengths, sometimes anything at all.
        if (input.size() >= 4 && n % 4 != 0) {
            const std::uint32_t declared = random.below(20000);
            std::memcpy(input.data(), &declared, 4);
        }
        expect_agrees(input, "random", n);
    }
}

TEST(DecompressLrsDifferential, AgreesWithTheReferenceOnDamagedStreams) {
    Random random{3};
    for (std::size_t n = 0; n < 1000; ++n) {
        Bytes input = compress_lrs(mixed_data(random, 1 + random.next() % 20000));
        switch (n % 4) {
            case 0: input.resize(random.next() % (input.size() + 1)); break;  // cut short
            case 1:
                // Positions may repeat or fall in the length header, so the declared length can be
                // damaged too.
                for (int k = 0; k < 5; ++k) input[random.next() % input.size()] = random.byte();
                break;
            case 2: {  // a declared length far beyond the data
                const std::uint32_t declared = 0xFFFFFFFFu - random.below(1000);
                std::memcpy(input.data(), &declared, 4);
                break;
            }
            default: {  // a declared length shorter than the data
                std::uint32_t declared;
                std::memcpy(&declared, input.data(), 4);
                // Zero is kept apart because there is no smaller length to draw.
                declared = declared == 0 ? 0 : random.below(declared);
                std::memcpy(input.data(), &declared, 4);
            }
        }
        expect_agrees(input, "damaged", n);
    }
}

}  // namespace differential
