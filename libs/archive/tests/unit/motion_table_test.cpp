// SPDX-License-Identifier: MIT
#include <marrowvale_dat/file_type/motion_table.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace marrowvale_dat::file_type::motion_table {
namespace {

using marrowvale_test_support::MotionTableBytes;
using marrowvale_test_support::serialize_motion_table;
using Bytes = std::vector<std::uint8_t>;

// The cursor is gone when this returns, so the tests rely on the table holding its own data and
// not pointing into the bytes.
std::expected<MotionTable, ReadError> read_bytes(Bytes bytes) {
    ByteCursor cursor(std::move(bytes));
    return MotionTable::read(cursor);
}

// A record with one animation and neither vector. Tests tell such records apart by anim_id alone,
// which is how they see which of several entries was kept.
MotionData record(std::uint32_t anim_id, std::uint8_t bitfield = 0) {
    return {.anims = {{anim_id, 0, 29, 30.0f}}, .bitfield = bitfield};
}

// Covers the shapes a record and a group can take: both kinds of vector, no animations, a default
// record, and a group with nothing in it. The flags are set by hand and must agree with the
// vectors present, because reading chooses the vectors by the flags.
MotionTable sample_table() {
    MotionTable table;
    table.id = 0x09000001;
    table.default_style = 0x8000003D;
    table.style_defaults = {{0x8000003D, 0x41000003}, {0x8000003C, 0x41000003}};
    table.cycles[0x003D0003] = {.anims = {{0x03000001, 0, 29, 30.0f}, {0x03000002, -1, 5, 12.5f}},
                                .velocity = Vector3{0.0f, 3.12f, 0.0f},
                                .bitfield = 0xFF,
                                .flags = VELOCITY_PRESENT};
    // No animations and only the second vector, so omega must be found directly after the header,
    // with no velocity before it.
    table.cycles[0x003C000D] = {.omega = Vector3{0.0f, 0.0f, -1.5f}, .flags = OMEGA_PRESENT};
    table.modifiers[0x003C0186] = record(0x03000010, 0x01);
    table.links[0x003D0003] = {{0x10000186, record(0x03000020)}, {0x4000002B, {}}};
    // A key whose group is empty. It must come back as a key with an empty map, since dropping it
    // would make the tables unequal.
    table.links[0x003C0003] = {};
    return table;
}

TEST(MotionTableRead, ReadsBackWhatWasWritten) {
    const MotionTable table = sample_table();
    const Bytes bytes = serialize_motion_table(table);
    ByteCursor cursor(bytes);
    const auto read = MotionTable::read(cursor);
    ASSERT_TRUE(read.has_value()) << to_string(read.error());
    EXPECT_EQ(*read, table);
    // Equality alone would not notice bytes left unread; the position shows that the reader used
    // up what the writer produced.
    EXPECT_EQ(cursor.position(), bytes.size());
}

TEST(MotionTableRead, FourEmptyMapsInTwentyFourBytes) {
    // The two leading u32 values take 8 bytes and the four counts the other 16. The counts stand
    // in file order: style defaults, cycles, modifiers, links.
    const Bytes bytes = MotionTableBytes().u32(0x09000001).u32(0x8000003D).count(0).map_count(0)
                            .map_count(0).count(0).bytes();
    ASSERT_EQ(bytes.size(), 24u);
    const auto table = read_bytes(bytes);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->id, 0x09000001u);
    EXPECT_EQ(table->default_style, 0x8000003Du);
    EXPECT_TRUE(table->style_defaults.empty() && table->cycles.empty() &&
                table->modifiers.empty() && table->links.empty());
}

// Cutting a table anywhere fails: inside a vector with that component's context, anywhere else
// with the plain end of data.
TEST(MotionTableRead, ACutAnywhereFailsWithTheRightError) {
    // One entry in the style defaults, one cycle with both vectors, no modifiers, and one link
    // group with one bare record, so that the cuts fall in many different kinds of field. The
    // offsets are noted while writing, which keeps the test right if an earlier part changes its
    // size.
    MotionTableBytes writer;
    writer.u32(7).u32(0x8000003D).count(1).style_default(0x8000003D, 0x41000003);
    writer.map_count(1).u32(0x003D0003);
    const std::size_t record_start = writer.size();
    writer.record_header(1, 0, VELOCITY_PRESENT | OMEGA_PRESENT)
        .anim({0x03000001, 0, 10, 30.0f});
    const std::size_t velocity_at = writer.size();
    writer.vector3({1, 2, 3});
    const std::size_t omega_at = writer.size();
    writer.vector3({4, 5, 6}).map_count(0).count(1).u32(0x003D0003).map_count(1).u32(0x0186)
        .record_header(0, 0, 0);
    const std::size_t final_header_end = writer.size() - 1;  // before the padding byte
    ASSERT_GT(velocity_at, record_start);

    // Stops short of final_header_end because at that length the data needed is complete, as the
    // check after the loop shows.
    for (std::size_t length = 0; length < final_header_end; ++length) {
        const auto table = read_bytes(writer.cut(length));
        ASSERT_FALSE(table.has_value()) << "cut at " << length;
        const ReadError& error = table.error();
        EXPECT_EQ(error.cause, error::IoError::unexpected_eof()) << "cut at " << length;
        // Half open over the 12 bytes of three floats. A cut exactly at the start counts as
        // inside, because reading x is what fails; a cut 12 bytes on leaves the vector whole.
        const auto in_vector = [&](std::size_t at) { return length >= at && length < at + 12; };
        if (in_vector(velocity_at) || in_vector(omega_at)) {
            // Omega begins where velocity ends, so the two ranges never overlap and one test is
            // enough to choose between them.
            const std::size_t at = in_vector(velocity_at) ? velocity_at : omega_at;
            // Four bytes per component: a cut 0 to 3 bytes in fails in x, 4 to 7 in y, 8 to 11 in
            // z. At 7 bytes, 7 / 4 = 1 gives 'y'.
            const char component = "xyz"[(length - at) / 4];
            ASSERT_EQ(error.frames.size(), 1u) << "cut at " << length;
            EXPECT_EQ(error.frames[0].message,
                      std::string("While parsing field '") + component + "' in Vector3");
        } else {
            EXPECT_TRUE(error.frames.empty()) << "cut at " << length;
        }
    }
    // The last record's padding byte is skipped, not read: the file may end before it.
    EXPECT_TRUE(read_bytes(writer.cut(final_header_end)).has_value());
}

TEST(MotionTableRead, AVelocityCutAfterSevenBytesNamesY) {
    MotionTableBytes writer;
    writer.u32(1).u32(2).count(0).map_count(1).u32(5).record_header(0, 0, VELOCITY_PRESENT);
    const std::size_t velocity_at = writer.size();
    writer.vector3({1, 2, 3});
    // Seven bytes are a whole x and three of the four bytes of y.
    const auto table = read_bytes(writer.cut(velocity_at + 7));
    ASSERT_FALSE(table.has_value());
    ASSERT_EQ(table.error().frames.size(), 1u);
    EXPECT_EQ(table.error().frames[0].message, "While parsing field 'y' in Vector3");
    EXPECT_EQ(table.error().frames[0].location, Vector3::y_site.location);
    // The line number comes from the site itself, so this text stays right when the declaration
    // moves within math.hpp; the path is fixed.
    EXPECT_EQ(to_string(table.error()),
              fmt::format("While parsing field 'y' in Vector3 (at libs/common/include/"
                          "marrowvale_common/math.hpp:{}): UnexpectedEof: failed to fill whole "
                          "buffer",
                          Vector3::y_site.location.line));
}

// Read from a span, a table is what the cursor overload reads from the same bytes, or fails with
// the same error; its padding counts from the span's first byte, wherever the span lies.
TEST(MotionTableRead, FromASpanAsFromACursor) {
    MotionTableBytes cut_in_velocity;
    cut_in_velocity.u32(1).u32(2).count(0).map_count(1).u32(5).record_header(0, 0,
                                                                             VELOCITY_PRESENT);
    cut_in_velocity.vector3({1, 2, 3});
    // Nothing follows the vector, so dropping 5 of its 12 bytes leaves 7 and the cut falls in y.
    const Bytes cut_vector = cut_in_velocity.cut(cut_in_velocity.size() - 5);
    const Bytes whole = serialize_motion_table(sample_table());
    Bytes trailing = whole;
    trailing.insert(trailing.end(), {0xAB, 0xCD, 0xEF});
    // The table one byte into a larger buffer, and bytes after it.
    Bytes shifted = {0x77};
    // The table now starts at index 1. A reader that took its padding from the memory address or
    // from the larger buffer would go wrong here, while one that counts from the span's start
    // would not.
    shifted.insert(shifted.end(), trailing.begin(), trailing.end());
    const struct {
        const char* name;
        // Borrowed: the vectors declared above must stay alive and unchanged until the loop below
        // is done. The cursor's bytes in same_as are a copy of their own.
        std::span<const std::uint8_t> bytes;
        Bytes same_as;  // read through a cursor
    } cases[] = {
        {"a whole table", whole, whole},
        {"bytes after the table", trailing, trailing},
        {"one byte into a larger buffer", std::span(shifted).subspan(1), trailing},
        {"no bytes at all", std::span(whole).first(0), Bytes{}},
        {"cut inside a count", std::span(whole).first(10),
         Bytes(whole.begin(), whole.begin() + 10)},
        {"cut inside a velocity", cut_vector, cut_vector},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto from_span = MotionTable::read(c.bytes);
        const auto from_cursor = read_bytes(c.same_as);
        // Checked first and fatally, because the branch below reads the value or the error of both
        // results on the strength of from_span alone.
        ASSERT_EQ(from_span.has_value(), from_cursor.has_value());
        if (from_span) {
            EXPECT_EQ(*from_span, *from_cursor);
        } else {
            // The printed form takes in the cause together with the field and place of the
            // context, so a difference in any of these shows.
            EXPECT_EQ(to_string(from_span.error()), to_string(from_cursor.error()));
        }
    }
}

TEST(MotionTableRead, ThePresenceFlagsChooseTheVectors) {
    struct Case {
        std::uint8_t flags_byte;
        bool velocity;
        bool omega;
        std::uint8_t stored;
    };
    // Bit 0 announces velocity and bit 1 omega; the other bits choose nothing and are not kept. So
    // 0xFD, with bit 1 clear, reads velocity only and is stored as 0xFD & 0x03 = 0x01, and 0xFC is
    // stored as 0.
    const Case cases[] = {{0x00, false, false, 0x00}, {0x01, true, false, 0x01},
                          {0x02, false, true, 0x02},  {0x03, true, true, 0x03},
                          {0xFD, true, false, 0x01},  {0xFC, false, false, 0x00}};
    for (const Case c : cases) {
        MotionTableBytes writer;
        // The bitfield is 0xFF in every case, so a reader that confused it with the flags byte
        // beside it would look for both vectors each time.
        writer.u32(1).u32(2).count(0).map_count(1).u32(5).record_header(0, 0xFF, c.flags_byte);
        // Velocity comes before omega when both are present. The two have different values, so a
        // swap would be seen.
        if (c.velocity) writer.vector3({1, 2, 3});
        if (c.omega) writer.vector3({4, 5, 6});
        writer.map_count(0).count(0);
        const auto table = read_bytes(writer.bytes());
        ASSERT_TRUE(table.has_value()) << "flags " << int(c.flags_byte);
        const MotionData& data = table->cycles.at(5);
        // Compares optionals, so an absent vector must be nullopt and not a vector of zeros.
        EXPECT_EQ(data.velocity, c.velocity ? std::optional(Vector3{1, 2, 3}) : std::nullopt);
        EXPECT_EQ(data.omega, c.omega ? std::optional(Vector3{4, 5, 6}) : std::nullopt);
        EXPECT_EQ(data.flags, c.stored);
        EXPECT_EQ(data.bitfield, 0xFF);
    }
}

TEST(MotionTableRead, ALaterKeyReplacesAnEarlierOne) {
    MotionTableBytes writer;
    // The same key twice, with values 1 and 2: the second is kept. The cycles and the links below
    // repeat a key in the same way.
    writer.u32(1).u32(2).count(2).style_default(0x8000003D, 1).style_default(0x8000003D, 2);
    writer.map_count(2).entry(9, record(0xA)).entry(9, record(0xB));  // cycles
    writer.map_count(0);                                              // modifiers
    writer.count(2);
    // The first group holds keys 1 and 2, the second only key 3, under the same outer key. A merge
    // would give three records where one is expected.
    writer.u32(0x003D0003).map_count(2).entry(1, record(0xC)).entry(2, record(0xD));
    writer.u32(0x003D0003).map_count(1).entry(3, record(0xE));
    writer.raw(Bytes{0xDE, 0xAD});  // ignored trailing bytes
    const auto table = read_bytes(writer.bytes());
    ASSERT_TRUE(table.has_value()) << to_string(table.error());
    EXPECT_EQ(table->style_defaults, (FlatMap<std::uint32_t>{{0x8000003D, 2}}));
    ASSERT_EQ(table->cycles.size(), 1u);
    EXPECT_EQ(table->cycles.at(9).anims.at(0).anim_id, 0xBu);
    ASSERT_EQ(table->links.size(), 1u);
    // The earlier group is discarded whole, not merged.
    EXPECT_EQ(table->links.at(0x003D0003).size(), 1u);
    EXPECT_TRUE(table->links.at(0x003D0003).contains(3));
}

TEST(MotionTableRead, KeepsOddValuesAsStored) {
    MotionTableBytes writer;
    writer.u32(0xDEADBEEF).u32(0).count(0).map_count(1).u32(1).record_header(1, 0, 0);
    // Written field by field in file order: anim_id, start frame, end frame, frames per second.
    // The frames are negative and run backwards, and the reader must neither refuse nor reorder
    // them.
    writer.u32(0x03000001).i32(-5).i32(-10).f32(std::numeric_limits<float>::quiet_NaN());
    writer.map_count(0).count(0);
    const auto table = read_bytes(writer.bytes());
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->id, 0xDEADBEEFu);
    const AnimEntry& anim = table->cycles.at(1).anims.at(0);
    EXPECT_EQ(anim.start_frame, -5);
    EXPECT_EQ(anim.end_frame, -10);
    // NaN is unequal to itself, so comparing with EXPECT_EQ would fail even on a correct read.
    EXPECT_TRUE(std::isnan(anim.fps));
}

// A map read on its own may start anywhere: the padding still follows the position in the file.
TEST(MotionTableRead, AMapStartingAtAnyOffsetReadsTheSameRecords) {
    const MotionData moving{.anims = {{0x03000001, 0, 29, 30.0f}, {0x03000002, -1, 5, 12.5f}},
                            .velocity = Vector3{0.0f, 3.12f, 0.0f},
                            .omega = Vector3{0.0f, 0.0f, -1.5f},
                            .bitfield = 0x80,
                            .flags = VELOCITY_PRESENT | OMEGA_PRESENT};
    const MotionDataMap map{{0x003D0003, moving}, {0x003D0005, record(0x03000003)}, {7, {}}};
    // Offsets 0 to 3 give each remainder by 4; from 4 on the same alignments would come round
    // again.
    for (std::size_t offset = 0; offset < 4; ++offset) {
        MotionTableBytes writer;
        writer.raw(Bytes(offset, 0xEE)).map(map);
        ByteCursor cursor(writer.bytes());
        // The cursor keeps the filler bytes in front and starts after them, so its position counts
        // from the start of the buffer. Handing it only the map's bytes would start the count at 0
        // each time and test a single alignment.
        cursor.set_position(offset);
        const auto read = parse_motion_data_map(cursor);
        ASSERT_TRUE(read.has_value()) << "offset " << offset;
        EXPECT_EQ(*read, map) << "offset " << offset;
        // A wrong guess at the padding after the last record would not change the map, only this
        // position.
        EXPECT_EQ(cursor.position(), writer.size()) << "offset " << offset;
    }
}

}  // namespace
}  // namespace marrowvale_dat::file_type::motion_table
