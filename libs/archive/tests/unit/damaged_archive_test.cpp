// A catalogue of damaged inputs: each made by our writer, each with the error it must give (or
// the output it must still give), and for each the proof that the work stayed in proportion: no
// allocation far beyond what the input can back.

#include "allocation_probe.hpp"
#include "archive_fixture.hpp"

#include <marrowvale_dat/file_type/motion_table.hpp>
#include <marrowvale_dat/utils.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>

#include <functional>
#include <unordered_map>

namespace marrowvale_dat::testing {
namespace {

using namespace marrowvale_test_support;

constexpr std::uint32_t FILE_ID = 0x0A000001;
// Far more than any input below could back, far less than what a trusting reader would reserve.
constexpr std::size_t ALLOCATION_CEILING = 1 << 20;

struct Outcome {
    std::string variant_and_text;  // the debug form of the error, or "ok"
    std::size_t output_size = 0;
};

// Opens the archive and fetches FILE_ID (when opening succeeds).
Outcome open_and_fetch(const WrittenArchive& archive) {
    const auto opened = open_written(archive);
    if (!opened) return {error::debug_string(opened.error())};
    const auto fetched = opened->get_file(FILE_ID);
    if (!fetched) return {error::debug_string(fetched.error())};
    return {"ok", fetched->size()};
}

WrittenArchive one_file(Bytes content, ArchiveOptions options = {}, FileSpec spec = {}) {
    spec.id = FILE_ID;
    spec.bytes = std::move(content);
    return write_archive({spec}, options);
}

void set_entry_size(WrittenArchive& archive, std::uint32_t size) {
    DatFileEntry entry = archive.files.front().entry;
    entry.size = size;
    archive.set_node_entry(archive.root, 0, entry);
}

struct ArchiveCase {
    const char* label;
    std::function<WrittenArchive()> make;
    const char* expected;       // the start of the outcome's text
    std::size_t output_size;    // of a fetch that succeeds
};

TEST(DamagedArchives, FailClearlyWithoutOutsizedAllocations) {
    const ArchiveCase cases[] = {
        {"an entry size far beyond the file",
         [] {
             WrittenArchive a = one_file(patterned(3000, 1));
             set_entry_size(a, 0xFFFFFFF0);
             return a;
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
        {"an entry size beyond the file where blocks below 4 bytes wrap their data length",
         [] {
             WrittenArchive a = one_file(patterned(3000, 7), {.block_size = 2});
             set_entry_size(a, 0xF0000000);
             return a;
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
        {"a compressed file declaring 4294967295 bytes in eight",
         [] {
             return one_file(LrsStreamBuilder().literal('z').backref(1, 17).bytes(0xFFFFFFFF), {},
                             {.bit_flags = DatFileEntry::COMPRESSED});
         },
         "ok", 18},
        {"a chain looping through blocks of 4 bytes",
         [] {
             WrittenArchive a = one_file(patterned(700, 2), {.block_size = 4});
             a.patch_u32(a.files.front().blocks[0], a.files.front().blocks[0]);
             return a;
         },
         "Corruption(\"block chain from offset", 0},
        {"a chain looping with a size it cannot complete",
         [] {
             WrittenArchive a = one_file(patterned(4000, 3), {.block_size = 64});
             a.set_next_block(a.files.front().blocks, 0, a.files.front().blocks[0]);
             set_entry_size(a, static_cast<std::uint32_t>(a.bytes.size() * 3 / 2));
             return a;
         },
         "Corruption(\"block chain from offset", 0},
        {"a next-block word past the end",
         [] {
             WrittenArchive a = one_file(patterned(3000, 4));
             a.set_next_block(a.files.front().blocks, 0, 0x7FFFFFF0);
             return a;
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
        {"a node announcing 62 entries",
         [] {
             WrittenArchive a = one_file(patterned(10, 5));
             a.set_node_count(a.root, 62);
             return a;
         },
         "BinRead(ReadError { cause: Error { kind: UnexpectedEof, message: \"failed to fill whole "
         "buffer\" }, context: [\"While parsing field 'bit_flags' in DatFileEntry",
         0},
        {"a root branch that leads back to the root",
         [] {
             ArchiveWriter w;
             const NodeRef root = w.add_node({.entries = {w.add_file({.id = FILE_ID})}});
             w.node(root).branches[0] = root;
             return w.write();
         },
         "Corruption(\"directory node at offset", 0},
        {"a root offset past the end of the file",
         [] {
             WrittenArchive a = one_file(patterned(10, 6));
             DatHeader header = a.header;
             header.root_offset = 0xFFFFFF00;
             a.set_header(header);
             return a;
         },
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))", 0},
    };
    for (const ArchiveCase& c : cases) {
        SCOPED_TRACE(c.label);
        const WrittenArchive archive = c.make();
        const AllocationProbe probe;
        const Outcome outcome = open_and_fetch(archive);
        EXPECT_EQ(outcome.variant_and_text.rfind(c.expected, 0), 0u) << outcome.variant_and_text;
        EXPECT_EQ(outcome.output_size, c.output_size);
        EXPECT_LT(probe.largest_request(), ALLOCATION_CEILING);
    }
}

// Counts of 4294967295 over a handful of bytes: the reader stops at the end of the data, and no
// map reserves room for entries the bytes cannot hold.
TEST(DamagedMotionTables, HugeCountsReserveNothingOutsized) {
    using file_type::motion_table::MotionTable;
    const Bytes tables[] = {
        MotionTableBytes().u32(1).u32(2).count(0xFFFFFFFF).style_default(1, 2).bytes(),
        MotionTableBytes().u32(1).u32(2).count(0).map_count(0xFFFFFFFF).u32(5).record_header(0, 0, 0).bytes(),
        MotionTableBytes().u32(1).u32(2).count(0).map_count(0).map_count(0xFFFFFFFF).bytes(),
        MotionTableBytes().u32(1).u32(2).count(0).map_count(0).map_count(0).count(0xFFFFFFFF)
            .u32(7).map_count(0xFFFFFFFF).bytes(),
    };
    for (const Bytes& bytes : tables) {
        ByteCursor cursor(bytes);
        const AllocationProbe probe;
        const auto table = MotionTable::read(cursor);
        ASSERT_FALSE(table.has_value());
        EXPECT_EQ(table.error(), ReadError::end_of_data());
        EXPECT_LT(probe.largest_request(), 4096u);
    }
}

// Keys that all fall into one bucket or run of slots of a map whose hash is weak or unseeded, in
// every map of a table. Each map still reads whole, a repeated key still replaces the earlier
// value (a repeated outer key the earlier group, whole), and no map allocates beyond what its
// entries need, however its keys collide.
TEST(DamagedMotionTables, FloodingKeysReadWholeWithoutOutsizedAllocations) {
    using file_type::motion_table::MotionData;
    using file_type::motion_table::MotionTable;
    constexpr std::uint32_t KEYS = 8'000;
    const std::uint32_t buckets = [] {
        std::unordered_map<std::uint32_t, MotionData> sized;
        sized.reserve(KEYS);
        return static_cast<std::uint32_t>(sized.bucket_count());
    }();
    struct KeySet {
        const char* label;
        std::function<std::uint32_t(std::uint32_t)> key;
    };
    const KeySet key_sets[] = {
        {"multiples of a node map's bucket count", [=](std::uint32_t i) { return i * buckets; }},
        {"multiples of 2^16", [](std::uint32_t i) { return i << 16; }},
        {"multiples of 2^19", [](std::uint32_t i) { return i << 19; }},
    };
    const auto record = [](std::uint8_t bitfield) { return MotionData{.bitfield = bitfield}; };
    for (const KeySet& set : key_sets) {
        SCOPED_TRACE(set.label);
        const auto key = set.key;
        // Every map: the flooding keys, then the first key again with another value.
        MotionTableBytes out;
        out.u32(0x09000001).u32(0x8000003D).count(KEYS + 1);
        for (std::uint32_t i = 0; i < KEYS; ++i) out.style_default(key(i), i);
        out.style_default(key(0), 0xFFFF);
        for (int map = 0; map < 2; ++map) {  // cycles, modifiers
            out.map_count(KEYS + 1);
            for (std::uint32_t i = 0; i < KEYS; ++i) out.entry(key(i), record(0x11));
            out.entry(key(0), record(0xEE));
        }
        // Link groups: group 1 holds the flooding keys, every other group none; a last group
        // under the first outer key holds one record.
        out.count(KEYS + 1);
        for (std::uint32_t i = 0; i < KEYS; ++i) {
            out.u32(key(i)).map_count(i == 1 ? KEYS : 0);
            if (i == 1) {
                for (std::uint32_t j = 0; j < KEYS; ++j) out.entry(key(j), record(0x22));
            }
        }
        out.u32(key(0)).map_count(1).entry(7, record(0xEE));
        const Bytes bytes = out.bytes();

        ByteCursor cursor(bytes);
        const AllocationProbe probe;
        const auto table = MotionTable::read(cursor);
        ASSERT_TRUE(table.has_value()) << to_string(table.error());
        EXPECT_EQ(cursor.position(), bytes.size());
        EXPECT_LT(probe.largest_request(), 8 * bytes.size());

        EXPECT_EQ(table->style_defaults.size(), KEYS);
        EXPECT_EQ(table->style_defaults.at(key(0)), 0xFFFFu);
        EXPECT_EQ(table->style_defaults.at(key(KEYS - 1)), KEYS - 1);
        for (const auto* map : {&table->cycles, &table->modifiers}) {
            EXPECT_EQ(map->size(), KEYS);
            EXPECT_EQ(map->at(key(0)).bitfield, 0xEE);
            EXPECT_EQ(map->at(key(KEYS - 1)).bitfield, 0x11);
        }
        EXPECT_EQ(table->links.size(), KEYS);
        EXPECT_EQ(table->links.at(key(1)).size(), KEYS);
        EXPECT_EQ(table->links.at(key(1)).at(key(KEYS - 1)).bitfield, 0x22);
        EXPECT_EQ(table->links.at(key(0)).size(), 1u);
        EXPECT_EQ(table->links.at(key(0)).at(7).bitfield, 0xEE);
    }
}

TEST(DamagedStreams, ADeclaredLengthBeyondTheDataReservesOnlyWhatItCanProduce) {
    for (const std::size_t stream_bytes : {0u, 1u, 17u, 1000u, 100000u}) {
        Bytes input = {0xFF, 0xFF, 0xFF, 0xFF};
        input.resize(4 + stream_bytes, 0x00);  // flag bytes of literals, and zero literals
        const AllocationProbe probe;
        const Bytes output = utils::decompress_lrs(input);
        EXPECT_LE(probe.largest_request(), (stream_bytes / 17 + 1) * 136) << stream_bytes;
        EXPECT_LE(output.size(), stream_bytes);
    }
}

}  // namespace
}  // namespace marrowvale_dat::testing
