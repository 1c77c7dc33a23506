// SPDX-License-Identifier: MIT
#include "seed_set.hpp"

#include <marrowvale_sample_archive/sample_archive.hpp>
#include <marrowvale_test_support/lrs_compressor.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>
#include <marrowvale_test_support/seeded_random.hpp>

#include <cstring>
#include <string_view>

namespace marrowvale_fuzz_seeds {

namespace {

using marrowvale_test_support::compress_lrs;
using marrowvale_test_support::LrsStreamBuilder;
using marrowvale_test_support::random_bytes;
using Bytes = std::vector<std::uint8_t>;

// Builds the named starting inputs for fuzzing the decompressor. They come from three sources: the
// compressor run over generated data, the finished prose stream with its declared length changed
// or its tail removed, and streams put together token by token for cases chosen by hand. A stream
// begins with its declared output length in four bytes, which is why one valid stream can be
// turned into several contradictory ones without touching its tokens.
Bytes text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Twelve lines that differ only in their number, so nearly all the text after the first line can
// be coded as references.
Bytes prose() {
    Bytes out;
    for (int i = 0; i < 12; ++i) {
        const std::string line = "Line " + std::to_string(i) +
                                 ": the archive keeps each file in a chain of blocks, "
                                 "and a compressed file repeats itself often.\n";
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// Short runs of every length and long runs, so that every match length and overlap appears.
Bytes runs() {
    Bytes out;
    // The same variable is both count and value: one byte of 1, two of 2, up to 39 of 39, so
    // neighbouring runs never merge.
    for (std::uint8_t length = 1; length < 40; ++length) out.insert(out.end(), length, length);
    out.insert(out.end(), 600, 0);
    return out;
}

// A pattern repeated at distances near the window's 4095 bytes.
Bytes far_repeats() {
    Bytes block = random_bytes(1500, 7);
    Bytes out = block;
    // The filler sets the distance: 1500 + 2590 puts the repeat 4090 bytes after the block's
    // start, just inside the window.
    out.insert(out.end(), 2590, 0x20);
    out.insert(out.end(), block.begin(), block.begin() + 300);
    return out;
}

// Overwrites the first four bytes in the host's byte order and leaves the tokens alone. The stream
// must hold at least four bytes.
Bytes with_declared(Bytes stream, std::uint32_t declared) {
    std::memcpy(stream.data(), &declared, sizeof declared);
    return stream;
}

// Taking the smaller size keeps resize from padding short input with zeros.
Bytes cut(Bytes bytes, std::size_t length) {
    bytes.resize(std::min(bytes.size(), length));
    return bytes;
}

}  // namespace

SeedSet lrs_seeds() {
    SeedSet seeds;
    const Bytes prose_stream = compress_lrs(prose());
    const Bytes table = marrowvale_test_support::serialize_motion_table(
        marrowvale_sample_archive::human_like_motion_table());
    const std::uint32_t prose_length = static_cast<std::uint32_t>(prose().size());

    // The compressor's output over varied data.
    seeds.push_back({"prose", prose_stream});
    seeds.push_back({"runs", compress_lrs(runs())});
    seeds.push_back({"noise", compress_lrs(random_bytes(300, 1))});
    seeds.push_back({"far_repeats", compress_lrs(far_repeats())});
    seeds.push_back({"motion_table_start", compress_lrs(cut(table, 2000))});
    seeds.push_back({"one_byte", compress_lrs(text_bytes("x"))});

    // A declared length that disagrees with the stream, and streams cut short.
    seeds.push_back({"declared_longer", with_declared(prose_stream, prose_length + 100)});
    seeds.push_back({"declared_shorter", with_declared(prose_stream, prose_length / 2)});
    seeds.push_back({"declared_huge", with_declared(prose_stream, 0xFFFF'FFFF)});
    seeds.push_back({"declared_zero", with_declared(prose_stream, 0)});
    seeds.push_back({"prose_cut", cut(prose_stream, prose_stream.size() * 3 / 5)});

    // Hand-made streams: the documented examples and every way decoding can end.
    seeds.push_back({"abc_twice", LrsStreamBuilder().literals("abc").backref(3, 3).bytes(6)});
    // The tokens yield 3 + 3 = 6 bytes, so the stream runs out four short of the declared ten.
    seeds.push_back({"abc_twice_declared_ten",
                     LrsStreamBuilder().literals("abc").backref(3, 3).bytes(10)});
    // The distance is shorter than the length: from the second copied byte on, the source is
    // output of this same reference.
    seeds.push_back({"run_of_eight", LrsStreamBuilder().literal('a').backref(1, 7).bytes(8)});
    seeds.push_back({"end_marker_then_more", LrsStreamBuilder()
                                                 .literals("ab")
                                                 .end_marker(5)
                                                 .literals("never")
                                                 .bytes(20)});
    seeds.push_back({"reference_before_output",
                     LrsStreamBuilder().backref(1, 4).literals("late").bytes(8)});
    // The first reference reaches 100 back when only two bytes are out. Even with its 17 bytes and
    // the next 5 counted, the total of 24 stays below the declared 40.
    seeds.push_back({"distance_past_output",
                     LrsStreamBuilder().literals("xy").backref(100, 17).backref(3, 5).bytes(40)});
    seeds.push_back({"half_reference_at_end",
                     LrsStreamBuilder().literals("abcd").half_backref(2).bytes(12)});
    // Eight literals fill one group, so the raw byte lands where the next group's flags belong,
    // with no token after it.
    seeds.push_back({"ends_on_flag_byte",
                     LrsStreamBuilder().literals("eight by").raw(0xFF).bytes(16)});
    seeds.push_back({"raw_reference_bytes", LrsStreamBuilder()
                                                .literals("0123456789")
                                                .backref_bytes(0x34, 0x5A)
                                                .backref_bytes(0x0A, 0x0F)
                                                .bytes(64)});
    Bytes window = random_bytes(4095, 3);
    // 4095 literals make the farthest distance reach exactly the first output byte; 17 more bytes
    // give the declared 4112.
    seeds.push_back({"widest_reference",
                     LrsStreamBuilder().literals(window).backref(4095, 17).bytes(4112)});

    // Inputs too short for a length, and a length alone.
    for (std::size_t length = 0; length <= 4; ++length) {
        seeds.push_back({"short_" + std::to_string(length), cut(prose_stream, length)});
    }
    return seeds;
}

}  // namespace marrowvale_fuzz_seeds
