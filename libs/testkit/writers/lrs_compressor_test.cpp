// SPDX-License-Identifier: MIT
#include <marrowvale_test_support/lrs_compressor.hpp>
#include <marrowvale_test_support/seeded_random.hpp>

#include <marrowvale_dat/utils.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace marrowvale_test_support {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A decoder that accepts only what compress_lrs should emit: no reference before or beyond the
// output, no end marker, and a stream that ends exactly when the declared length is reached.
// Reports the first violation instead of decoding around it, as the library's decoder would.
testing::AssertionResult decodes_strictly_to(const Bytes& compressed, const Bytes& expected) {
    // Fewer than 4 bytes cannot hold the prefix, and the next statement reads compressed[0] to
    // compressed[3] with no check of its own.
    if (compressed.size() < 4) return testing::AssertionFailure() << "no length prefix";
    // The top byte is widened to unsigned before its shift: as a promoted int, a byte of 0x80 or
    // more would run into the sign bit.
    const std::uint32_t declared = compressed[0] | compressed[1] << 8 | compressed[2] << 16 |
                                   static_cast<std::uint32_t>(compressed[3]) << 24;
    if (declared != expected.size()) {
        return testing::AssertionFailure() << "declared length " << declared;
    }
    Bytes out;
    std::size_t i = 4;
    // A mask of 0 means no group is open. It walks from 0x80 down to 0x01 and then to 0, so a flag
    // byte is read only when another token is due; eight literals that complete the output need no
    // second one.
    unsigned mask = 0;
    unsigned flags = 0;
    while (out.size() < declared) {
        if (mask == 0) {
            if (i >= compressed.size()) return testing::AssertionFailure() << "no flag byte";
            flags = compressed[i++];
            mask = 0x80;
        }
        if (flags & mask) {
            if (i + 2 > compressed.size()) return testing::AssertionFailure() << "cut reference";
            // The bytes 0x34 0x5A give 0x34 | 0x50 << 4 = 0x534 as the distance and 0xA + 2 = 12
            // as the length.
            const std::size_t distance = compressed[i] | (compressed[i + 1] & 0xF0) << 4;
            const std::size_t length = (compressed[i + 1] & 0x0F) + 2;
            i += 2;
            if (distance == 0 || distance > out.size()) {
                return testing::AssertionFailure()
                       << "distance " << distance << " at output " << out.size();
            }
            if (out.size() + length > declared) {
                return testing::AssertionFailure() << "reference runs past the declared length";
            }
            // out.size() grows with each push, so the source moves on one byte per step and may
            // read bytes this same reference produced: distance 1 and length 7 after a single byte
            // repeat it seven times.
            for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
        } else {
            if (i >= compressed.size()) return testing::AssertionFailure() << "cut literal";
            out.push_back(compressed[i++]);
        }
        mask >>= 1;
    }
    // The loop stops on the output length alone, so surplus input shows up only here.
    if (i != compressed.size()) {
        return testing::AssertionFailure() << compressed.size() - i << " bytes after the end";
    }
    // Bits of the last flag byte that no token uses stay clear.
    if ((flags & (mask == 0 ? 0 : (mask << 1) - 1)) != 0) {
        // The mask has already moved past the last token. After three tokens it is 0x10, and (0x10
        // << 1) - 1 = 0x1F covers the five unused bits; a full group leaves 0 and nothing to test.
        return testing::AssertionFailure() << "stray flag bits";
    }
    if (out != expected) return testing::AssertionFailure() << "decoded bytes differ";
    return testing::AssertionSuccess();
}

Bytes repeated(const Bytes& part, int times) {
    Bytes out;
    for (int t = 0; t < times; ++t) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Random words from a small vocabulary: short repeats at every distance.
Bytes prose(std::size_t size) {
    static constexpr std::string_view words[] = {"stance ", "cycle ", "link ", "modifier ",
                                                 "walk ",   "run ",   "attack ", "\n"};
    SeededRandom random(7);
    std::string out;
    const auto count = static_cast<std::uint32_t>(std::size(words));
    while (out.size() < size) out += words[random.below(count)];
    out.resize(size);
    return text_bytes(out);
}

// Records of 16 bytes whose fields change slowly, as in a motion table.
Bytes structured(std::size_t records) {
    Bytes out;
    for (std::uint32_t i = 0; i < records; ++i) {
        // The first field steps every third record, the second repeats every 5 and the third every
        // 2, so those two line up again after 10 records, or 160 bytes.
        const std::uint32_t fields[] = {0x03000000 + i / 3, i % 5, 30 + i % 2, 0x41F00000};
        for (std::uint32_t field : fields) {
            for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(field >> shift));
        }
    }
    return out;
}

struct RoundTripCase {
    std::string name;
    Bytes data;
};

std::vector<RoundTripCase> round_trip_cases() {
    const Bytes r4095 = random_bytes(4095, 1);
    const Bytes r4096 = random_bytes(4096, 2);
    Bytes mixed = random_bytes(30000, 3);
    const Bytes zeros(20000, 0);
    mixed.insert(mixed.end(), zeros.begin(), zeros.end());
    const Bytes tail = prose(20000);
    mixed.insert(mixed.end(), tail.begin(), tail.end());
    // In the 1 + 17 + 1 case a literal and one reference of the longest length leave a single
    // byte, too short for a second reference, so it has to be a literal.
    return {
        {"empty", {}},
        {"one_byte", {0x5A}},
        {"two_equal_bytes", {7, 7}},
        {"three_equal_bytes", {7, 7, 7}},
        {"run_of_one_byte", Bytes(100000, 0xEE)},
        {"run_just_over_one_reference", Bytes(1 + 17 + 1, 0)},
        {"two_byte_pattern", repeated({1, 2}, 5000)},
        {"exactly_one_group", text_bytes("abcdefgh")},
        {"text", prose(10000)},
        {"structured_records", structured(5000)},
        {"random", random_bytes(70000, 4)},
        {"mixed_over_64_kib", mixed},
        {"repeat_at_distance_4095", repeated(r4095, 3)},
        {"repeat_at_distance_4096", repeated(r4096, 3)},
        {"all_byte_values", repeated(random_bytes(256, 5), 40)},
    };
}

class CompressLrsRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(CompressLrsRoundTrip, DecodesBackToTheInput) {
    const Bytes& data = GetParam().data;
    const Bytes compressed = compress_lrs(data);
    EXPECT_TRUE(decodes_strictly_to(compressed, data));
    EXPECT_EQ(marrowvale_dat::utils::decompress_lrs(compressed), data);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Data, CompressLrsRoundTrip, testing::ValuesIn(round_trip_cases()),
                         [](const auto& instance) { return instance.param.name; });

TEST(CompressLrs, EmptyInputIsAZeroLengthAlone) {
    EXPECT_EQ(compress_lrs({}), (Bytes{0, 0, 0, 0}));
}

TEST(CompressLrs, FindsRepeatsUpToDistance4095AndNoFurther) {
    // A random block repeated once: the copy costs a fraction of the block only when the distance
    // is in reach.
    const std::size_t within = compress_lrs(repeated(random_bytes(4095, 1), 2)).size();
    // Equal seeds draw equal bytes, so this block is the one above plus one byte, which moves the
    // copy just out of reach.
    const std::size_t beyond = compress_lrs(repeated(random_bytes(4096, 1), 2)).size();
    // The first copy as literals costs 9 bits a byte, about 4607 bytes; the second needs about 241
    // references, near 512 bytes, well inside the 1023 allowed for it.
    EXPECT_LT(within, 4095 * 9 / 8 + 4095 / 4);
    EXPECT_GT(beyond, 2 * 4096);
}

TEST(CompressLrs, RunsShrinkToTheReferenceLimit) {
    // 17 bytes per 2-byte reference plus a flag bit: a little under an eighth.
    const Bytes run(170000, 0);
    // One literal and 10000 references take 20001 bytes, their flags 1251 and the prefix 4. That
    // makes 21256, just over 170000 / 8 = 21250, so the bound needs its slack.
    EXPECT_LT(compress_lrs(run).size(), run.size() / 8 + 100);
}

TEST(LrsStreamBuilder, WritesTheDocumentedExamples) {
    struct Case {
        const char* name;
        LrsStreamBuilder stream;
        std::uint32_t declared;
        Bytes expected;
    };
    const Case cases[] = {
        {"abc twice", LrsStreamBuilder().literals("abc").backref(3, 3), 6,
         {0x06, 0, 0, 0, 0x10, 0x61, 0x62, 0x63, 0x03, 0x01}},
        {"overlapping run", LrsStreamBuilder().literal(0x61).backref(1, 7), 8,
         {0x08, 0, 0, 0, 0x40, 0x61, 0x01, 0x05}},
        {"12-bit distance", LrsStreamBuilder().literal(1).backref(0x534, 12), 13,
         {13, 0, 0, 0, 0x40, 0x01, 0x34, 0x5A}},
        {"end marker keeps its low nibble", LrsStreamBuilder().literal(1).end_marker(0x7), 9,
         {9, 0, 0, 0, 0x40, 0x01, 0x00, 0x07}},
        {"half a reference", LrsStreamBuilder().literal(1).half_backref(0x22), 9,
         {9, 0, 0, 0, 0x40, 0x01, 0x22}},
        {"raw bytes are not tokens", LrsStreamBuilder().literal(1).raw(0xFF).literal(2), 2,
         {2, 0, 0, 0, 0x00, 0x01, 0xFF, 0x02}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.stream.bytes(c.declared), c.expected) << c.name;
}

TEST(LrsStreamBuilder, NinthTokenOpensTheNextGroup) {
    LrsStreamBuilder stream;
    // The eight literals use up the first flag byte, so the reference opens a new one and sets its
    // bit 7, giving 0x80.
    stream.literals("ABCDEFGH").backref(8, 2).literal('Z');
    const Bytes expected = {0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x80, 0x08, 0x00, 'Z'};
    EXPECT_EQ(stream.stream(), expected);
    EXPECT_EQ(marrowvale_dat::utils::decompress_lrs(stream.bytes(11)), text_bytes("ABCDEFGHABZ"));
}

TEST(LrsStreamBuilder, RefusesReferencesNoTokenCanHold) {
    // Each pair steps just outside one limit and keeps the other value legal, so a missing check
    // on either side shows.
    const std::pair<std::uint32_t, std::uint32_t> bad[] = {{0, 2}, {4096, 2}, {1, 1}, {1, 18}};
    for (auto [distance, length] : bad) {
        EXPECT_THROW(LrsStreamBuilder().backref(distance, length), std::invalid_argument)
            << distance << ", " << length;
    }
    EXPECT_NO_THROW(LrsStreamBuilder().backref(4095, 17).backref(1, 2));
}

}  // namespace
}  // namespace marrowvale_test_support
