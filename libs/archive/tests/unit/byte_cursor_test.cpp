// SPDX-License-Identifier: MIT
#include <marrowvale_dat/byte_cursor.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

using marrowvale_dat::ByteCursor;
using marrowvale_dat::ReadError;

TEST(ByteCursor, ReadsLittleEndianValuesAndAdvances) {
    // Thirteen bytes, used up as 4 + 4 + 4 + 1. FE FF FF FF is 0xFFFFFFFE, which is -2 when
    // signed, and 00 00 C0 7F is 0x7FC00000, a quiet NaN.
    ByteCursor cursor(
        {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x7F, 0xAB});
    EXPECT_EQ(cursor.read_u32(), 0x04030201u);
    EXPECT_EQ(cursor.read_i32(), -2);
    // A NaN compares unequal even to itself, so the value is unwrapped and tested with isnan
    // instead of EXPECT_EQ.
    const auto nan = cursor.read_f32();
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
    EXPECT_EQ(cursor.read_u8(), 0xAB);
    EXPECT_EQ(cursor.position(), 13u);
    EXPECT_EQ(cursor.remaining(), 0u);
}

// A borrowing cursor reads the caller's bytes where they lie, as do its copies; an owning one
// and its copies hold bytes of their own.
TEST(ByteCursor, BorrowsOrOwnsItsBytes) {
    std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05};
    ByteCursor borrowing = ByteCursor::borrowing(bytes);
    ByteCursor owning(bytes);
    const ByteCursor owning_copy = owning;
    EXPECT_EQ(borrowing.bytes().data(), bytes.data());
    EXPECT_NE(owning.bytes().data(), bytes.data());
    EXPECT_NE(owning_copy.bytes().data(), owning.bytes().data());
    // Must come after the owning cursor and its copy are made: the borrowing cursors then see 0xFF
    // as the low byte of the word, while the owning one still reads 0x01.
    bytes[0] = 0xFF;
    ByteCursor borrowing_copy = borrowing;
    // A copy keeps a position of its own: the first cursor's read leaves the second at 0, so each
    // takes four of the five bytes and has one left.
    for (ByteCursor* cursor : {&borrowing, &borrowing_copy}) {
        EXPECT_EQ(cursor->read_u32(), 0x040302FFu);
        EXPECT_EQ(cursor->remaining(), 1u);
        EXPECT_FALSE(cursor->read_u32().has_value());
    }
    EXPECT_EQ(owning.read_u32(), 0x04030201u);
}

TEST(ByteCursor, FailsWithoutConsumingWhenTooFewBytesRemain) {
    ByteCursor cursor({1, 2, 3});
    const auto failed = cursor.read_u32();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), ReadError::end_of_data(0));
    EXPECT_EQ(cursor.position(), 0u);
    // The first byte is still there to read, so the failed word took none of the three.
    EXPECT_EQ(cursor.read_u8(), 1);
}

TEST(ByteCursor, ByteArraysHaveTheirOwnEndOfDataMessage) {
    // One byte short of the array asked for.
    ByteCursor cursor(std::vector<std::uint8_t>(15, 0));
    const auto failed = cursor.read_array<16>();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().cause.message, "not enough bytes in reader");
    EXPECT_EQ(failed.error().cause.kind, marrowvale_dat::error::IoErrorKind::UnexpectedEof);
}

// A failed read's error says where it began, where the failure leaves the position: the offset a
// message names, wherever the cursor stood.
TEST(ByteCursor, AFailedReadCarriesThePositionItBeganAt) {
    // The read's error, or nothing when it succeeded.
    using Read = std::function<std::optional<ReadError>(ByteCursor&)>;
    // Generic because the reads return results of different value types; only the error is kept,
    // so that one table can hold them all.
    const auto failure_of = [](auto result) -> std::optional<ReadError> {
        if (result) return std::nullopt;
        return result.error();
    };
    // Starts are measured against the ten bytes given to each cursor below: a word at 7 finds
    // three bytes, an array of six at 5 finds five.
    const struct {
        const char* label;
        std::uint64_t start;
        Read read;
    } cases[] = {
        {"a word over the last three bytes", 7,
         [&](ByteCursor& c) { return failure_of(c.read_u32()); }},
        {"a float over the last byte", 9, [&](ByteCursor& c) { return failure_of(c.read_f32()); }},
        {"a byte at the end", 10, [&](ByteCursor& c) { return failure_of(c.read_u8()); }},
        {"a byte past the end", 4096, [&](ByteCursor& c) { return failure_of(c.read_i32()); }},
        {"an array over the last five bytes", 5,
         [&](ByteCursor& c) { return failure_of(c.read_array<6>()); }},
        {"an alignment past the largest position", std::numeric_limits<std::uint64_t>::max() - 1,
         [&](ByteCursor& c) { return failure_of(c.align_to(4)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ByteCursor cursor(std::vector<std::uint8_t>(10, 0xAB));
        // Setting a position isn't checked against the length, so a case may start far past the
        // end, and it is the read that fails.
        cursor.set_position(c.start);
        const std::optional<ReadError> failed = c.read(cursor);
        ASSERT_TRUE(failed.has_value());
        EXPECT_EQ(failed->offset, c.start);
        EXPECT_EQ(cursor.position(), c.start);
    }
}

TEST(ByteCursor, AlignmentSkipsWithoutReadingAndMayPassTheEnd) {
    struct Case {
        std::uint64_t from;
        std::uint64_t to;
    };
    // Rounds up to the next multiple of 4: 101 becomes 104, while 0 and 4 are already aligned and
    // stay.
    for (const Case c :
         {Case{0, 0}, Case{1, 4}, Case{3, 4}, Case{4, 4}, Case{5, 8}, Case{101, 104}}) {
        // Only two bytes, so every target but 0 lies past the end and alignment still succeeds.
        ByteCursor cursor({1, 2});
        cursor.set_position(c.from);
        ASSERT_TRUE(cursor.align_to(4).has_value());
        EXPECT_EQ(cursor.position(), c.to) << "from " << c.from;
    }
    ByteCursor past({1, 2, 3});
    past.set_position(3);
    ASSERT_TRUE(past.align_to(4).has_value());
    // The position is now 4 over three bytes; the count stops at 0 where an unsigned 3 - 4 would
    // wrap.
    EXPECT_EQ(past.remaining(), 0u);
    EXPECT_FALSE(past.read_u8().has_value());
}

TEST(ByteCursor, AlignmentPastTheLargestPositionFails) {
    ByteCursor cursor;
    // This is 2^64 - 2, whose next multiple of 4 is 2^64, one more than a 64-bit position can
    // hold.
    cursor.set_position(std::numeric_limits<std::uint64_t>::max() - 1);
    const auto failed = cursor.align_to(4);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().cause.kind, marrowvale_dat::error::IoErrorKind::InvalidInput);
    EXPECT_EQ(failed.error().cause.message, "invalid seek to a negative or overflowing position");
}

}  // namespace
