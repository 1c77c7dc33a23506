// SPDX-License-Identifier: MIT
#include <marrowvale_dat/file_type/anim_array.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace marrowvale_dat::file_type::motion_table {
namespace {

// Checks AnimArray, which keeps a single entry in place and more on the heap, against plain
// vectors of the same entries. Each index makes a distinct entry, such as id 0x03000003, frames -3
// and 6 and rate 1.5 for 3, so a lost, swapped or stale entry shows up in a comparison. The first
// three tests run over COUNTS to cover both kinds of storage and the step between them.
AnimEntry entry(std::uint32_t i) {
    return {0x0300'0000 + i, -static_cast<std::int32_t>(i), static_cast<std::int32_t>(2 * i),
            0.5f * static_cast<float>(i)};
}

std::vector<AnimEntry> entries(std::size_t count) {
    std::vector<AnimEntry> out;
    for (std::uint32_t i = 0; i < count; ++i) out.push_back(entry(i));
    return out;
}

// Counts on both sides of the entry held in place.
constexpr std::size_t COUNTS[] = {0, 1, 2, 3, 17, 255};

TEST(AnimArray, HoldsWhatWasPushedWhetherInPlaceOrOnTheHeap) {
    for (const std::size_t count : COUNTS) {
        SCOPED_TRACE(count);
        const std::vector<AnimEntry> expected = entries(count);
        AnimArray pushed;
        for (const AnimEntry& e : expected) pushed.push_back(e);
        EXPECT_EQ(std::vector<AnimEntry>(pushed.begin(), pushed.end()), expected);
        EXPECT_EQ(pushed.size(), count);
        EXPECT_EQ(pushed.empty(), count == 0);
        if (count > 0) {
            EXPECT_EQ(pushed.front(), expected.front());
            EXPECT_EQ(pushed.back(), expected.back());
            EXPECT_EQ(pushed[count - 1], expected.back());
        }
        EXPECT_EQ(AnimArray(expected.begin(), expected.end()), pushed);
    }
}

TEST(AnimArray, CopiesAreIndependentAndMovesLeaveAnEmptyUsableArray) {
    for (const std::size_t count : COUNTS) {
        SCOPED_TRACE(count);
        const std::vector<AnimEntry> expected = entries(count);
        AnimArray original(expected.begin(), expected.end());

        AnimArray copy = original;
        // Growing the copy would change the original if the two shared storage.
        copy.push_back(entry(999));
        EXPECT_EQ(original, AnimArray(expected.begin(), expected.end()));
        // Starting with three entries makes the assignment shrink the array for the small counts
        // and grow it for 17 and 255.
        AnimArray assigned = {entry(7), entry(8), entry(9)};
        assigned = original;
        EXPECT_EQ(assigned, original);
        // Self-assignment must keep the entries; releasing the old storage before copying would
        // lose them.
        assigned = static_cast<const AnimArray&>(assigned);
        EXPECT_EQ(assigned, original);

        // What a move leaves behind is part of what is tested here.
        // NOLINTBEGIN(bugprone-use-after-move)
        AnimArray moved = std::move(original);
        EXPECT_EQ(moved, AnimArray(expected.begin(), expected.end()));
        EXPECT_TRUE(original.empty());
        original.push_back(entry(5));
        EXPECT_EQ(original, (AnimArray{entry(5)}));

        // The target already holds two entries, which the move must replace and not append to.
        AnimArray target = {entry(1), entry(2)};
        target = std::move(moved);
        EXPECT_EQ(target, AnimArray(expected.begin(), expected.end()));
        EXPECT_TRUE(moved.empty());
        // NOLINTEND(bugprone-use-after-move)
    }
}

// The reader reserves a record's count before reading its entries: one allocation at exactly
// that size, and none for a single entry, which stays in place.
TEST(AnimArray, ReservesExactlyWhatIsAskedBeyondTheEntryInPlace) {
    for (const std::size_t count : COUNTS) {
        AnimArray anims;
        anims.reserve(count);
        // The place for one entry is always there, so counts 0 and 1 both give 1, while 17 gives
        // exactly 17.
        EXPECT_EQ(anims.capacity(), std::max<std::size_t>(count, 1)) << count;
        for (std::uint32_t i = 0; i < count; ++i) anims.push_back(entry(i));
        // Filling up to the reserved count must not grow the array again.
        EXPECT_EQ(anims.capacity(), std::max<std::size_t>(count, 1)) << count;
    }
}

TEST(AnimArray, ResizesWithAFillValueAndChecksAt) {
    AnimArray anims = {entry(1)};
    anims.resize(4, entry(9));
    EXPECT_EQ(anims, (AnimArray{entry(1), entry(9), entry(9), entry(9)}));
    anims.resize(2);
    EXPECT_EQ(anims, (AnimArray{entry(1), entry(9)}));
    // Growing again after the shrink must give a default entry, not the entry(9) that stood at
    // index 2 before.
    anims.resize(3);
    EXPECT_EQ(anims.at(2), AnimEntry{});
    EXPECT_THROW(anims.at(3), std::out_of_range);
    anims.clear();
    EXPECT_TRUE(anims.empty());
    // Unused
    EXPECT_THROW(anims.at(0), std::out_of_range);
}

// One side has room for 8 entries and the other for 1, yet both hold one equal entry. The pair
// with a second entry(1) shows that a matching beginning is not enough: the sizes must agree too.
TEST(AnimArray, EqualityComparesEntriesNotCapacity) {
    AnimArray reserved;
    reserved.reserve(8);
    reserved.push_back(entry(1));
    EXPECT_EQ(reserved, (AnimArray{entry(1)}));
    EXPECT_NE(reserved, (AnimArray{entry(2)}));
    EXPECT_NE(reserved, (AnimArray{entry(1), entry(1)}));
    EXPECT_NE(reserved, AnimArray{});
}

}  // namespace
}  // namespace marrowvale_dat::file_type::motion_table
