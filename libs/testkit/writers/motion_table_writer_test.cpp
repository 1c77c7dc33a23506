// SPDX-License-Identifier: MIT
#include <marrowvale_test_support/motion_table_writer.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace marrowvale_test_support {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace motion_table = marrowvale_dat::file_type::motion_table;

// The expected bytes are spelled out by hand, not built with MotionTableBytes, so an error in the
// builder cannot cancel itself out here.
TEST(SerializeMotionTable, WritesTheFileLayoutByteForByte) {
    MotionTable table;
    table.id = 0x0900'0001;
    table.default_style = 0x8000'003D;
    table.style_defaults = {{0x8000'003D, 0x4100'0003}};
    MotionData& cycle = table.cycles[0x003D'0003];
    cycle.anims = {{0x0300'0001, 0, -1, 30.0f}};
    cycle.velocity = Vector3{1.0f, 2.0f, 3.0f};
    cycle.bitfield = 0x01;
    cycle.flags = motion_table::VELOCITY_PRESENT;
    // The linked record is empty and takes just four zero bytes: three header bytes and one of
    // padding, with no animation or vector after them.
    table.links = {{0x003D'0003, {{0x0000'000E, MotionData{}}}}};
    const Bytes expected = {
        0x01, 0x00, 0x00, 0x09,  0x3D, 0x00, 0x00, 0x80,  // id, default_style
        0x01, 0x00, 0x00, 0x00,  0x3D, 0x00, 0x00, 0x80,  0x03, 0x00, 0x00, 0x41,  // one pair
        0x01, 0x00, 0x00, 0x00,  0x03, 0x00, 0x3D, 0x00,  // cycles: count, key
        0x01, 0x01, 0x01, 0x00,                           // N, bitfield, flags, padding
        0x01, 0x00, 0x00, 0x03,  0x00, 0x00, 0x00, 0x00,  0xFF, 0xFF, 0xFF, 0xFF,  // animation
        0x00, 0x00, 0xF0, 0x41,
        0x00, 0x00, 0x80, 0x3F,  0x00, 0x00, 0x00, 0x40,  0x00, 0x00, 0x40, 0x40,  // velocity
        0x00, 0x00, 0x00, 0x00,                           // modifiers: none
        0x01, 0x00, 0x00, 0x00,  0x03, 0x00, 0x3D, 0x00,  // one link group and its key
        0x01, 0x00, 0x00, 0x00,  0x0E, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  // its map
    };
    EXPECT_EQ(serialize_motion_table(table), expected);
}

TEST(SerializeMotionTable, WritesEveryMapInAscendingKeyOrder) {
    MotionTable table;
    // The keys go in out of order, so a writer that followed insertion order would fail.
    for (std::uint32_t key : {0x30u, 0x10u, 0x20u}) {
        table.style_defaults[key] = key + 1;
        // The bitfield repeats the key, so a record written under the wrong key shows too.
        table.cycles[key].bitfield = static_cast<std::uint8_t>(key);
        table.links[key] = {};
    }
    MotionTableBytes expected;
    expected.u32(0).u32(0).count(3);
    for (std::uint32_t key : {0x10u, 0x20u, 0x30u}) expected.style_default(key, key + 1);
    expected.count(3);
    for (std::uint32_t key : {0x10u, 0x20u, 0x30u}) {
        expected.u32(key).record_header(0, static_cast<std::uint8_t>(key), 0);
    }
    // The 0 is the empty modifiers map, which still writes its count; the 3 starts the link
    // groups, whose empty inner maps each add a key and a count of 0.
    expected.count(0).count(3);
    for (std::uint32_t key : {0x10u, 0x20u, 0x30u}) expected.u32(key).map_count(0);
    EXPECT_EQ(serialize_motion_table(table), expected.bytes());
}

// With 1 byte before it the header ends at 4 and needs no padding; with 2 it ends at 5 and gets
// three zeros up to 8.
TEST(MotionTableBytes, PadsRecordHeadersFromTheFirstByte) {
    struct Case {
        std::size_t before;
        std::size_t after;
    };
    // Three header bytes, then up to the next multiple of 4.
    for (Case c : {Case{0, 4}, Case{1, 4}, Case{2, 8}, Case{3, 8}, Case{4, 8}, Case{5, 8}}) {
        MotionTableBytes bytes;
        for (std::size_t i = 0; i < c.before; ++i) bytes.u8(0xEE);
        bytes.record_header(1, 2, 3);
        EXPECT_EQ(bytes.size(), c.after) << "after " << c.before << " bytes";
        EXPECT_EQ(bytes.bytes()[c.before + 2], 3);
        for (std::size_t i = c.before + 3; i < c.after; ++i) EXPECT_EQ(bytes.bytes()[i], 0);
    }
}

TEST(MotionTableBytes, WritesTheVectorsTheFlagsByteAnnounces) {
    MotionData data;
    data.anims = {{1, 2, 3, 4.0f}};
    data.velocity = Vector3{1, 1, 1};
    data.omega = Vector3{2, 2, 2};
    data.flags = motion_table::VELOCITY_PRESENT | motion_table::OMEGA_PRESENT;
    const MotionData bare{};
    struct Case {
        const char* name;
        const MotionData& data;
        std::uint8_t flags_byte;
        Bytes vectors;  // what follows the animations: velocity first
    };
    // The auto return type copies the bytes out; a returned reference would point into the
    // temporary builder, which is gone once the lambda returns.
    auto vector = [](float v) { return MotionTableBytes().vector3({v, v, v}).bytes(); };
    Bytes both = vector(1);
    const Bytes omega = vector(2);
    both.insert(both.end(), omega.begin(), omega.end());
    // The flags byte passed in decides, not what the record holds: 0x00 drops both vectors of
    // `data`. 0xFD has bit 0x01 set and 0x02 clear, so velocity alone follows.
    const Case cases[] = {
        {"none", data, 0x00, {}},
        {"both, velocity first", data, 0x03, both},
        {"omega alone", data, 0x02, vector(2)},
        {"odd bits select velocity only", data, 0xFD, vector(1)},
        {"absent vectors as zeros", bare, 0x03, Bytes(24, 0)},
    };
    for (const Case& c : cases) {
        const Bytes written = MotionTableBytes().record(c.data, c.flags_byte).bytes();
        const std::size_t vectors_at = 4 + 16 * c.data.anims.size();
        // Fatal on a mismatch, as the iterator taken below could lie past the end of a record that
        // came out too short.
        ASSERT_EQ(written.size(), vectors_at + c.vectors.size()) << c.name;
        EXPECT_EQ(written[2], c.flags_byte) << c.name;
        const auto vectors = written.begin() + static_cast<std::ptrdiff_t>(vectors_at);
        EXPECT_EQ(Bytes(vectors, written.end()), c.vectors) << c.name;
    }
}

TEST(MotionTableBytes, FlagsByteFollowsTheVectorsHeld) {
    MotionData data;
    EXPECT_EQ(flags_byte_of(data), 0x00);
    // A zero vector still counts as held: its presence sets the bit, not its value.
    data.omega = Vector3{};
    EXPECT_EQ(flags_byte_of(data), motion_table::OMEGA_PRESENT);
    // No velocity is held here, yet the stored flag bit is kept and joined with the one for omega.
    data.flags = motion_table::VELOCITY_PRESENT;
    EXPECT_EQ(flags_byte_of(data), motion_table::VELOCITY_PRESENT | motion_table::OMEGA_PRESENT);
}

TEST(MotionTableBytes, KeepsFloatBitsAndCutsAnywhere) {
    const float quiet_nan = std::bit_cast<float>(0x7FC0'1234u);
    MotionTableBytes bytes;
    bytes.f32(quiet_nan).f32(-0.0f).i32(-2);
    // Bytes are compared because a NaN does not equal itself as a float and -0.0f equals 0.0f, so
    // a float comparison could confirm neither.
    EXPECT_EQ(bytes.bytes(),
              (Bytes{0x34, 0x12, 0xC0, 0x7F, 0, 0, 0, 0x80, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(bytes.cut(5), (Bytes{0x34, 0x12, 0xC0, 0x7F, 0}));
    EXPECT_EQ(bytes.cut(100), bytes.bytes());
}

TEST(MotionTableBytes, RefusesMoreAnimationsThanACountByteHolds) {
    MotionData data;
    // 256 would wrap to 0 in the one-byte count; 255 still fits and gives 4 + 4080 = 4084 bytes.
    data.anims.resize(256);
    EXPECT_THROW(MotionTableBytes().record(data), std::invalid_argument);
    data.anims.resize(255);
    EXPECT_EQ(MotionTableBytes().record(data).size(), 4u + 255 * 16);
}

// The reader is the other half of the contract: what serialize writes, read gives back.
TEST(SerializeMotionTable, ReadsBackEqual) {
    MotionTable table;
    table.id = 0x0900'0042;
    table.default_style = 0x8000'0001;
    std::uint32_t n = 0;
    auto record = [&n] {
        ++n;
        MotionData data;
        data.anims.resize(n % 4, AnimEntry{n, -static_cast<std::int32_t>(n), 7,
                                           n % 2 ? std::numeric_limits<float>::infinity() : 0.5f});
        data.bitfield = static_cast<std::uint8_t>(n * 37);
        // With periods 3 and 5 the four combinations come up at once: velocity alone at n = 1,
        // neither at 2, omega alone at 3, both at 4.
        if (n % 3 == 1) data.velocity = Vector3{1.5f, -2, 0};
        if (n % 5 >= 3) data.omega = Vector3{0, 0, -0.0f};
        // Set after the vectors, since flags_byte_of looks at them; the record read back carries
        // their presence bits in its flags and would otherwise differ.
        data.flags = flags_byte_of(data);
        return data;
    };
    for (std::uint32_t i = 0; i < 20; ++i) {
        table.style_defaults[0x8000'0000 + i] = 0x4100'0000 + i;
        table.cycles[i << 16 | 3] = record();
        table.modifiers[i << 16 | 9] = record();
        for (std::uint32_t j = 0; j < i % 4; ++j) table.links[i << 16 | j][j] = record();
    }

    marrowvale_dat::ByteCursor cursor(serialize_motion_table(table));
    const auto read = MotionTable::read(cursor);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, table);
    // Equality alone would miss surplus bytes written after the last link group.
    EXPECT_EQ(cursor.remaining(), 0u);
}

}  // namespace
}  // namespace marrowvale_test_support
