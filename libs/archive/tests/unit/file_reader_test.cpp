// SPDX-License-Identifier: MIT
// FileReader reads any range of a file as get_file gives it (or as stored, raw), on every kind of
// block; a damaged chain fails the ranges that reach the damage with get_file's error and no
// other; a reader outlives its database and serves many threads at once; and once a stored
// file's chain has been walked, a range reads only the blocks that hold it.

#include <marrowvale_dat/file_reader.hpp>

#include "archive_fixture.hpp"
#include "detail/blocks_read.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <latch>
#include <optional>
#include <random>
#include <thread>

#include <unistd.h>

namespace marrowvale_dat::testing {
namespace {

using namespace marrowvale_test_support;
using detail::bytes_copied_on_this_thread;

constexpr std::uint32_t STORED = 0x0600'0001;           // 2500 bytes: several blocks
constexpr std::uint32_t EARLY_END = 0x0600'0002;        // its first next-block word is 0
constexpr std::uint32_t SELF_LOOP = 0x0600'0003;        // its first block points to itself
constexpr std::uint32_t COMPRESSED = 0x0600'0004;       // text that compresses well
constexpr std::uint32_t SHORT_STREAM = 0x0600'0005;     // declares 1000 bytes, decodes to 6
constexpr std::uint32_t TINY_COMPRESSED = 0x0600'0006;  // 2 stored bytes, returned as they are
constexpr std::uint32_t EMPTY = 0x0600'0007;
constexpr std::uint32_t ABSENT = 0x0600'00FF;

Bytes compressible_text(std::size_t length) {
    const std::string_view words = "a reader reads a range, and a range is read by a reader; ";
    Bytes text(length);
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<std::uint8_t>(words[i % words.size()]);
    return text;
}

Bytes slice(const Bytes& bytes, std::uint64_t from, std::uint64_t length) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(from + length)};
}

// The same error: its variant and payload, its words and its site.
void expect_same_error(const DatError& got, const DatError& expected) {
    EXPECT_EQ(error::debug_string(got), error::debug_string(expected));
    EXPECT_EQ(error::message(got), error::message(expected));
    EXPECT_TRUE(got.site() == expected.site()) << error::message(got);
}

// Reads [offset, offset + length) through `reader`, failing the test on an error.
Bytes read_range(const FileReader& reader, std::uint64_t offset, std::size_t length) {
    Bytes out(length, 0xEE);
    const auto read = reader.read_at(offset, out);
    EXPECT_TRUE(read.has_value()) << failure_of(read);
    out.resize(read.value_or(0));
    return out;
}

struct Range {
    std::uint64_t offset;
    std::size_t length;
};

// Ranges at every edge of a file of `size` bytes in blocks giving `data` bytes each: empty and
// one-byte ranges, ranges that end or start at a block's edge or one byte either side of it,
// the whole file, ranges running past its end, and ranges starting at or past it.
std::vector<Range> edge_ranges(std::uint64_t size, std::uint64_t data) {
    std::vector<std::uint64_t> offsets = {0, 1, size / 2, size - 1, size, size + 1, UINT64_MAX};
    std::vector<std::size_t> lengths = {0, 1, 2, 4096, static_cast<std::size_t>(size) + 10};
    if (data > 0 && data < size) {
        for (const std::uint64_t edge : {data, 2 * data}) {
            offsets.insert(offsets.end(), {edge - 1, edge, edge + 1});
            lengths.insert(lengths.end(),
                           {static_cast<std::size_t>(edge - 1), static_cast<std::size_t>(edge),
                            static_cast<std::size_t>(edge + 1)});
        }
    }
    std::vector<Range> ranges;
    for (const std::uint64_t offset : offsets) {
        for (const std::size_t length : lengths) ranges.push_back({offset, length});
    }
    return ranges;
}

// Every kind of file and chain, in blocks of `block_size`.
WrittenArchive range_archive(std::uint32_t block_size, BlockLayout layout) {
    WrittenArchive archive = write_archive(
        {{.id = STORED, .bytes = patterned(2500, 1)},
         {.id = EARLY_END, .bytes = patterned(2500, 2)},
         {.id = SELF_LOOP, .bytes = patterned(2500, 3)},
         {.id = COMPRESSED, .bytes = compressible_text(3000), .compress = true},
         // 06 00 00 00 10 61 62 63 03 01 decodes to "abcabc"; here the length says 1000.
         {.id = SHORT_STREAM,
          .bytes = {0xE8, 0x03, 0x00, 0x00, 0x10, 0x61, 0x62, 0x63, 0x03, 0x01},
          .bit_flags = DatFileEntry::COMPRESSED},
         {.id = TINY_COMPRESSED, .bytes = {0x01, 0x02}, .bit_flags = DatFileEntry::COMPRESSED},
         {.id = EMPTY, .bytes = {}}},
        {.block_size = block_size, .layout = layout});
    // Blocks of 4 bytes or less make every chain one block whose next-block word is 0 already.
    if (block_size > 4) {
        archive.set_next_block(archive.files[1].blocks, 0, 0);
        archive.set_next_block(archive.files[2].blocks, 0, archive.files[2].blocks[0]);
    }
    return archive;
}

TEST(FileReader, RangesAtEveryEdgeGiveWhatGetFileGives) {
    const struct {
        const char* name;
        std::uint32_t block_size;
        BlockLayout layout;
    } kinds[] = {
        {"blocks of 1024, one after the other", 1024, BlockLayout::Contiguous},
        {"blocks of 64, scattered", 64, BlockLayout::Scattered},
        // 4 bytes give no data, and fewer wrap the data length: one block per chain.
        {"blocks of 4", 4, BlockLayout::Contiguous},
        {"blocks of 2", 2, BlockLayout::Contiguous},
    };
    for (const auto& kind : kinds) {
        const WrittenArchive archive = range_archive(kind.block_size, kind.layout);
        const auto opened = open_written(archive);
        ASSERT_TRUE(opened.has_value()) << kind.name << ": " << failure_of(opened);
        const std::uint64_t data = format::block_data_size(kind.block_size);
        for (const WrittenFile& written : archive.files) {
            for (const bool raw : {false, true}) {
                SCOPED_TRACE(fmt::format("{}: file 0x{:08X}{}", kind.name, written.entry.id,
                                         raw ? ", raw" : ""));
                const auto fetched =
                    raw ? opened->read_file_data(written.entry.offset, written.entry.size)
                        : opened->get_file(written.entry.id);
                ASSERT_TRUE(fetched.has_value()) << failure_of(fetched);
                const Bytes& whole = *fetched;
                auto kept = opened->open_file(written.entry.id, {.raw = raw});
                ASSERT_TRUE(kept.has_value()) << failure_of(kept);
                EXPECT_EQ(kept->size(), whole.size());
                // One reader for every range, walking on as they need; and a fresh reader per
                // range, whose walk starts with it.
                for (const Range& range : edge_ranges(whole.size(), data)) {
                    SCOPED_TRACE(fmt::format("{} bytes at {}", range.length, range.offset));
                    const std::size_t expected =
                        range.offset >= whole.size()
                            ? 0
                            : std::min<std::size_t>(range.length, whole.size() - range.offset);
                    const Bytes wanted =
                        expected == 0 ? Bytes{} : slice(whole, range.offset, expected);
                    EXPECT_EQ(read_range(*kept, range.offset, range.length), wanted);
                    const auto fresh = opened->open_file(written.entry.id, {.raw = raw});
                    ASSERT_TRUE(fresh.has_value()) << failure_of(fresh);
                    EXPECT_EQ(read_range(*fresh, range.offset, range.length), wanted);
                }
            }
        }
    }
}

TEST(FileReader, OpensFailAsGetFileFails) {
    const WrittenArchive archive =
        write_archive({{.id = STORED, .bytes = patterned(100, 1), .entry_size = 50'000'000},
                       {.id = COMPRESSED,
                        .bytes = compressible_text(2000),
                        .compress = true,
                        .entry_size = 50'000'000}},
                      {.block_size = 1024});
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    const struct {
        std::uint32_t id;
        bool raw;
    } cases[] = {{ABSENT, false}, {ABSENT, true},      {STORED, false},
                 {STORED, true},  {COMPRESSED, false}, {COMPRESSED, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("file 0x{:08X}{}", c.id, c.raw ? ", raw" : ""));
        const auto fetched = opened->get_file(c.id);
        ASSERT_FALSE(fetched.has_value());
        const auto reader = opened->open_file(c.id, {.raw = c.raw});
        ASSERT_FALSE(reader.has_value());
        expect_same_error(reader.error(), fetched.error());
    }
}

// One stored file of 5000 bytes (in blocks of 1024, five blocks of 1020 data bytes, the last
// holding 920), damaged.
struct Damage {
    const char* name;
    std::uint32_t block_size;
    void (*damage)(WrittenArchive&);  // the file is files[0]
    std::size_t readable;             // bytes from the start that still read
    std::optional<std::uint32_t> entry_offset{};
    // The entry claims more than the blocks the archive holds can give, and less than a chain of
    // it could supply.
    bool claims_more_than_the_blocks_give = false;
};

TEST(FileReader, ADamagedChainFailsTheRangesThatReachTheDamageAsGetFileFails) {
    const Damage cases[] = {
        {"the third next-block word points past the archive's end", 1024,
         [](WrittenArchive& a) { a.set_next_block(a.files[0].blocks, 2, 0xFFFFFF00); }, 3060},
        // A block inside the archive whose next-block word is 0, so that the rest, 920 bytes,
        // lies after its data, and the archive ends 100 bytes after that.
        {"the rest after a next-block word of 0 runs past the archive's end", 1024,
         [](WrittenArchive& a) {
             const auto end = static_cast<std::uint32_t>(a.bytes.size());
             a.bytes.resize(end + 1024 + 100, 0);
             a.set_next_block(a.files[0].blocks, 2, end);
         },
         4080},
        {"the first block lies past the archive's end", 1024, [](WrittenArchive&) {}, 0,
         0xFFFFFF00},
        // One block of 8192 holds the whole file: its word lies past the end, and its data,
        // 32-bit arithmetic wrapping it, at the archive's start.
        {"the only block's word lies past the archive's end, its data at the start", 8192,
         [](WrittenArchive&) {}, 0, 0xFFFFFFFE},
        // It never gets to the end of what its entry claims.
        {"a loop through blocks that give data", 1024,
         [](WrittenArchive& a) { a.set_next_block(a.files[0].blocks, 3, a.files[0].blocks[1]); },
         6000, std::nullopt, true},
        // Blocks of 4 bytes give no data: a chain of them that comes back to a block never ends.
        {"a loop through blocks that give nothing", 4,
         [](WrittenArchive& a) { a.set_next_block(a.files[0].blocks, 0, a.files[0].blocks[0]); },
         0},
        // The same through spare words before the header, 100 -> 104 -> 108 -> 112 -> 104: the
        // loop is found some blocks after it began, and found at the same block again.
        {"a longer loop through blocks that give nothing", 4,
         [](WrittenArchive& a) {
             for (const auto& [at, next] :
                  {std::pair{100u, 104u}, {104u, 108u}, {108u, 112u}, {112u, 104u}}) {
                 a.patch_u32(at, next);
             }
         },
         0, 100},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        FileSpec file{.id = STORED, .bytes = patterned(5000, 7), .entry_offset = c.entry_offset};
        WrittenArchive archive = write_archive({file}, {.block_size = c.block_size});
        if (c.claims_more_than_the_blocks_give) {
            const std::uint64_t most_blocks = archive.bytes.size() / c.block_size + 1;
            file.entry_size = static_cast<std::uint32_t>(most_blocks * (c.block_size - 4) + 1);
            archive = write_archive({file}, {.block_size = c.block_size});
        }
        c.damage(archive);
        const auto opened = open_written(archive);
        ASSERT_TRUE(opened.has_value()) << failure_of(opened);
        const auto fetched = opened->get_file(STORED);
        ASSERT_FALSE(fetched.has_value());
        const auto reader = opened->open_file(STORED);
        ASSERT_TRUE(reader.has_value()) << failure_of(reader);

        // The file's last bytes, twice: a walk that failed is left where it was, and fails the
        // same way again; and through a fresh reader, whose walk goes straight to the damage.
        Bytes out(100);
        const std::uint64_t last = reader->size() - out.size();
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto failed = reader->read_at(last, out);
            ASSERT_FALSE(failed.has_value());
            expect_same_error(failed.error(), fetched.error());
        }
        const auto fresh = opened->open_file(STORED);
        const auto fresh_failed = fresh->read_at(last, out);
        ASSERT_FALSE(fresh_failed.has_value());
        expect_same_error(fresh_failed.error(), fetched.error());

        // Before the damage, the chain reads as its first bytes alone read.
        if (c.readable > 0) {
            const auto first_bytes = opened->read_file_data(archive.files[0].entry.offset,
                                                            static_cast<std::uint32_t>(c.readable));
            ASSERT_TRUE(first_bytes.has_value()) << failure_of(first_bytes);
            EXPECT_EQ(read_range(*reader, 0, c.readable), *first_bytes);
        }
    }
}

// Positional reads, so that the cut fails reads instead of faulting a mapping.
TEST(FileReader, AnArchiveThatShrinksFailsTheRangesItLost) {
    const TempFile file;
    const WrittenArchive archive =
        write_archive({{.id = STORED, .bytes = patterned(std::size_t{20} * 1020, 8)},
                       {.id = COMPRESSED, .bytes = compressible_text(5000), .compress = true}},
                      {.block_size = 1024});
    archive.write_to(file.path());
    const auto opened = DatDatabase::open(file.path(), {.read_path = ReadPath::Positional});
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    const auto walked = opened->open_file(STORED);
    const auto unwalked = opened->open_file(STORED);
    const auto decoded = opened->open_file(COMPRESSED);
    ASSERT_TRUE(walked && unwalked && decoded);
    ASSERT_EQ(read_range(*walked, 20 * 1020 - 1, 1).size(), 1u);

    // In the middle of the eleventh block's data.
    const BlockOffsets& blocks = archive.files[0].blocks;
    ASSERT_EQ(blocks.size(), 20u);
    ASSERT_TRUE(std::is_sorted(blocks.begin(), blocks.end()));
    ASSERT_EQ(::truncate(file.path().c_str(), static_cast<off_t>(blocks[10] + 500)), 0);
    const auto fetched = opened->get_file(STORED);
    ASSERT_FALSE(fetched.has_value());
    ASSERT_TRUE(fetched.error().site().shrank);

    Bytes out(100);
    // A walked chain fails at the block get_file fails at.
    const auto cut = walked->read_at(10 * 1020 + 600, out);
    ASSERT_FALSE(cut.has_value());
    expect_same_error(cut.error(), fetched.error());
    // So does a range over the blocks on either side of it, read in one go.
    Bytes across(std::size_t{3} * 1020);
    const auto run_cut = walked->read_at(std::size_t{9} * 1020, across);
    ASSERT_FALSE(run_cut.has_value());
    expect_same_error(run_cut.error(), fetched.error());
    // A walk that meets the cut fails where it meets it: on the word of a block past the cut.
    const auto walk_cut = unwalked->read_at(20 * 1020 - 100, out);
    ASSERT_FALSE(walk_cut.has_value());
    EXPECT_EQ(error::debug_string(walk_cut.error()), error::debug_string(fetched.error()));
    EXPECT_TRUE(walk_cut.error().site().shrank);
    EXPECT_EQ(walk_cut.error().site().id, STORED);
    // What lies before the cut still reads, and a compressed file was read whole when opened.
    EXPECT_EQ(read_range(*walked, 0, std::size_t{10} * 1020), slice(patterned(std::size_t{20} * 1020, 8), 0, std::size_t{10} * 1020));
    EXPECT_EQ(read_range(*decoded, 0, 5000), compressible_text(5000));
}

TEST(FileReader, OutlivesItsDatabase) {
    const Bytes stored = patterned(9000, 9);
    std::optional<FileReader> readers[2];
    {
        auto opened = open_written(
            write_archive({{.id = STORED, .bytes = stored},
                           {.id = COMPRESSED, .bytes = compressible_text(9000), .compress = true}},
                          {.block_size = 256, .layout = BlockLayout::Scattered}));
        ASSERT_TRUE(opened.has_value()) << failure_of(opened);
        auto first = opened->open_file(STORED);
        auto second = opened->open_file(COMPRESSED);
        ASSERT_TRUE(first && second);
        readers[0].emplace(std::move(*first));
        readers[1].emplace(std::move(*second));
        // A database moved from gives up its part too; the reader keeps what it shares.
        const DatDatabase moved = std::move(*opened);
    }
    // Both readers were made above, each checked as it was.
    // NOLINTBEGIN(bugprone-unchecked-optional-access)
    EXPECT_EQ(read_range(*readers[0], 0, 9000), stored);
    EXPECT_EQ(read_range(*readers[1], 0, 9000), compressible_text(9000));
    // NOLINTEND(bugprone-unchecked-optional-access)
}

// One reader whose chain no read has walked yet, read by every thread at once at random ranges,
// while each thread also reads files through readers of its own.
TEST(FileReader, SeveralThreadsReadOneReaderAndTheirOwn) {
    std::vector<FileSpec> files;
    files.push_back({.id = STORED, .bytes = patterned(300'000, 10)});
    for (std::uint32_t i = 1; i <= 60; ++i) {
        files.push_back({.id = STORED + i,
                         .bytes = patterned(100 + i * 997 % 9000, i),
                         .compress = i % 2 == 1});
    }
    const auto opened =
        open_written(write_archive(files, {.block_size = 256, .layout = BlockLayout::Scattered}));
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    const auto shared = opened->open_file(STORED);
    ASSERT_TRUE(shared.has_value()) << failure_of(shared);

    constexpr std::size_t THREADS = 6;
    std::latch start(THREADS);
    std::vector<std::size_t> mismatches(THREADS, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937_64 random(t);
            start.arrive_and_wait();
            for (std::size_t round = 0; round < 200; ++round) {
                const std::uint64_t offset = random() % 300'000;
                Bytes out(1 + random() % 5000);
                const auto read = shared->read_at(offset, out);
                const std::size_t expected = std::min<std::size_t>(out.size(), 300'000 - offset);
                if (!read || *read != expected ||
                    !std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(expected),
                                files[0].bytes.begin() + static_cast<std::ptrdiff_t>(offset))) {
                    ++mismatches[t];
                }
                const FileSpec& own = files[1 + (round + t * 7) % (files.size() - 1)];
                const auto reader = opened->open_file(own.id);
                if (!reader || read_range(*reader, 0, own.bytes.size() + 1) != own.bytes) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<std::size_t>(THREADS, 0));
}

// The last 4 KiB of a 30 MiB stored file: its first read walks the chain reading only next-block
// words, and after that any 4 KiB reads no more than 64 KiB of the archive. A compressed file is
// read from the archive once, when it is opened.
TEST(FileReader, ARangeOfAWalkedChainReadsOnlyItsBlocks) {
    constexpr std::size_t LENGTH = 30 << 20;
    constexpr std::size_t RANGE = 4096;
    constexpr std::uint64_t BOUND = 64 << 10;
    const Bytes content = patterned(LENGTH, 11);
    for (const std::uint32_t block_size : {256u, 1024u}) {
        SCOPED_TRACE(fmt::format("blocks of {}", block_size));
        const WrittenArchive archive = write_archive(
            {{.id = STORED, .bytes = content},
             {.id = COMPRESSED, .bytes = compressible_text(100'000), .compress = true}},
            {.block_size = block_size, .layout = BlockLayout::Scattered});
        const auto opened = open_written(archive);
        ASSERT_TRUE(opened.has_value()) << failure_of(opened);
        const std::uint64_t blocks = archive.files[0].blocks.size();

        std::uint64_t before = bytes_copied_on_this_thread();
        const auto reader = opened->open_file(STORED);
        ASSERT_TRUE(reader.has_value()) << failure_of(reader);
        EXPECT_EQ(bytes_copied_on_this_thread() - before, 0u);

        before = bytes_copied_on_this_thread();
        EXPECT_EQ(read_range(*reader, LENGTH - RANGE, RANGE),
                  slice(content, LENGTH - RANGE, RANGE));
        EXPECT_LE(bytes_copied_on_this_thread() - before, 4 * blocks + 2 * RANGE);

        std::mt19937_64 random(block_size);
        for (int round = 0; round < 50; ++round) {
            const std::uint64_t offset = round == 0 ? LENGTH - RANGE : random() % (LENGTH - RANGE);
            before = bytes_copied_on_this_thread();
            const Bytes got = read_range(*reader, offset, RANGE);
            EXPECT_LE(bytes_copied_on_this_thread() - before, BOUND) << offset;
            EXPECT_EQ(got, slice(content, offset, RANGE)) << offset;
        }

        const auto decoded = opened->open_file(COMPRESSED);
        ASSERT_TRUE(decoded.has_value()) << failure_of(decoded);
        before = bytes_copied_on_this_thread();
        EXPECT_EQ(read_range(*decoded, 0, 100'000), compressible_text(100'000));
        EXPECT_EQ(bytes_copied_on_this_thread() - before, 0u);
    }
}

}  // namespace
}  // namespace marrowvale_dat::testing
