// SPDX-License-Identifier: MIT
#include <marrowvale_dat/file_index.hpp>

#include "detail/file_index_builder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace marrowvale_dat {
namespace {

DatFileEntry entry(std::uint32_t id, std::uint32_t offset) {
    return DatFileEntry{.bit_flags = 0, .id = id, .offset = offset, .size = offset + 1,
                        .timestamp = 7, .version = 3};
}

// Ids that differ only in their high bits, the kind a weak hash sends to one slot.
std::vector<DatFileEntry> high_bit_ids(std::uint32_t count) {
    std::vector<DatFileEntry> entries;
    for (std::uint32_t i = 0; i < count; ++i) entries.push_back(entry(i << 22, i + 100));
    return entries;
}

struct Lookup {
    std::uint32_t id;
    std::optional<DatFileEntry> found;
};

struct IndexCase {
    std::string name;
    std::vector<DatFileEntry> in_walk_order;
    std::size_t size;
    std::vector<Lookup> lookups;
    std::vector<DatFileEntry> shadowed;
};

TEST(FileIndex, FindsTheLastEntryOfEachIdInWalkOrder) {
    const std::vector<IndexCase> cases = {
        {"empty", {}, 0, {{0, std::nullopt}, {5, std::nullopt}}, {}},
        {"id 0 is an id like any other",
         {entry(0, 10)},
         1,
         {{0, entry(0, 10)}, {1, std::nullopt}},
         {}},
        {"a repeated id keeps the later entry, whole",
         {entry(5, 10), entry(6, 20), entry(5, 30)},
         2,
         {{5, entry(5, 30)}, {6, entry(6, 20)}, {7, std::nullopt}},
         {entry(5, 10)}},
        {"an id repeated three times, id 0 among them",
         {entry(0, 1), entry(9, 2), entry(0, 3), entry(9, 4), entry(0, 5)},
         2,
         {{0, entry(0, 5)}, {9, entry(9, 4)}},
         {entry(0, 1), entry(9, 2), entry(0, 3)}},
        // Replaced in the order 6 then 5: shadowed in the order the walk met them.
        {"repeats nested inside each other",
         {entry(5, 1), entry(6, 2), entry(6, 3), entry(5, 4)},
         2,
         {{5, entry(5, 4)}, {6, entry(6, 3)}},
         {entry(5, 1), entry(6, 2)}},
        {"new ids between repeats",
         {entry(5, 1), entry(5, 2), entry(6, 3), entry(6, 4), entry(5, 5)},
         2,
         {{5, entry(5, 5)}, {6, entry(6, 4)}},
         {entry(5, 1), entry(5, 2), entry(6, 3)}},
        {"an entry listed twice, unchanged",
         {entry(7, 1), entry(7, 1)},
         1,
         {{7, entry(7, 1)}},
         {entry(7, 1)}},
        {"ids crowding the smallest table",
         high_bit_ids(9),
         9,
         {{0, entry(0, 100)}, {8u << 22, entry(8u << 22, 108)}, {9u << 22, std::nullopt},
          {1, std::nullopt}},
         {}},
        {"ids that differ only in their high bits, many",
         high_bit_ids(1000),
         1000,
         {{0, entry(0, 100)}, {999u << 22, entry(999u << 22, 1099)},
          {500u << 22, entry(500u << 22, 600)}, {1000u << 22, std::nullopt}},
         {}},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FileIndex index(c.in_walk_order);
        FileIndex copy;
        copy = index;
        for (const FileIndex* built : {&index, static_cast<const FileIndex*>(&copy)}) {
            EXPECT_EQ(built->size(), c.size);
            EXPECT_EQ(static_cast<std::size_t>(std::distance(built->begin(), built->end())),
                      c.size);
            for (const Lookup& lookup : c.lookups) {
                const DatFileEntry* found = built->find(lookup.id);
                if (!lookup.found) {
                    EXPECT_EQ(found, nullptr) << "id " << lookup.id;
                    continue;
                }
                ASSERT_NE(found, nullptr) << "id " << lookup.id;
                EXPECT_EQ(*found, *lookup.found);
            }
            EXPECT_EQ(built->shadowed(), c.shadowed);
            // Nothing is allocated for them when no id repeats.
            if (c.shadowed.empty()) {
                EXPECT_EQ(built->shadowed().capacity(), 0u);
            }
        }
    }
}

// Entries added a node's run at a time stand in the order added, however often the array grows;
// a copy holds the same, and truncating keeps the front.
TEST(EntryArray, AppendedRunsKeepTheirOrderThroughGrowthCopiesAndTruncation) {
    using detail::EntryArray;
    std::vector<DatFileEntry> all;
    for (std::uint32_t i = 0; i < 20'005; ++i) all.push_back(entry(i, i));
    EntryArray array;
    for (std::size_t at = 0; at < all.size(); at += 61) {
        array.append(std::span(all).subspan(at, std::min<std::size_t>(61, all.size() - at)));
    }
    array.append({});
    ASSERT_EQ(array.size(), all.size());
    EXPECT_TRUE(std::equal(array.begin(), array.end(), all.begin(), all.end()));

    EntryArray copy = array;
    array.truncate(100);
    EXPECT_TRUE(std::equal(array.begin(), array.end(), all.begin(), all.begin() + 100));
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), all.begin(), all.end()));
    copy.truncate(0);
    EXPECT_TRUE(copy.empty());
    copy.push_back(all[7]);
    EXPECT_EQ(copy[0], all[7]);
}

// Every distinct id stays findable, and iteration gives each kept entry once; the replaced
// entries, met before the first repeat, are shadowed in walk order.
TEST(FileIndex, IteratesOverEachDistinctIdOnce) {
    std::vector<DatFileEntry> in_walk_order = high_bit_ids(300);
    std::vector<DatFileEntry> replaced;
    for (std::uint32_t i = 0; i < 300; i += 3) {
        in_walk_order.push_back(entry(i << 22, i + 5000));
        replaced.push_back(entry(i << 22, i + 100));
    }
    const FileIndex index(in_walk_order);
    ASSERT_EQ(index.size(), 300u);
    EXPECT_EQ(index.shadowed(), replaced);
    std::vector<bool> seen(300, false);
    for (const DatFileEntry& kept : index) {
        const std::uint32_t i = kept.id >> 22;
        ASSERT_LT(i, 300u);
        EXPECT_FALSE(seen[i]) << "id " << kept.id;
        seen[i] = true;
        EXPECT_EQ(kept.offset, i % 3 == 0 ? i + 5000 : i + 100);
        EXPECT_EQ(index.find(kept.id), &kept);
    }
}

// Ids drawn from a narrow range, many of them repeated, against the plain rule: an entry is shadowed
// when its id comes again later in the walk.
TEST(FileIndex, ShadowsEveryEntryWhoseIdComesAgainLater) {
    detail::EntryArray in_walk_order;
    std::uint32_t state = 12345;
    for (std::uint32_t i = 0; i < 12'000; ++i) {
        state = state * 1664525u + 1013904223u;
        in_walk_order.push_back(entry((state >> 8) % 5000, i));
    }
    std::unordered_map<std::uint32_t, std::size_t> last;
    for (std::size_t i = 0; i < in_walk_order.size(); ++i) last[in_walk_order[i].id] = i;
    std::vector<DatFileEntry> expected;
    for (std::size_t i = 0; i < in_walk_order.size(); ++i) {
        if (last[in_walk_order[i].id] != i) expected.push_back(in_walk_order[i]);
    }
    ASSERT_FALSE(expected.empty());

    const FileIndex index =
        detail::FileIndexBuilder::from_walk(detail::EntryArray(in_walk_order));
    EXPECT_EQ(index.size(), last.size());
    EXPECT_EQ(index.size() + index.shadowed().size(), in_walk_order.size());
    EXPECT_EQ(index.shadowed(), expected);
    for (const auto& [id, at] : last) {
        ASSERT_NE(index.find(id), nullptr);
        EXPECT_EQ(*index.find(id), in_walk_order[at]);
    }
}

struct TypeRange {
    std::uint8_t type;
    std::vector<std::uint32_t> ids;  // ascending
};

struct SortedCase {
    std::string name;
    std::vector<DatFileEntry> in_walk_order;
    std::vector<DatFileEntry> ascending;
    std::vector<TypeRange> types;
};

std::vector<std::uint32_t> ids_of(std::span<const DatFileEntry> entries) {
    std::vector<std::uint32_t> ids;
    for (const DatFileEntry& e : entries) ids.push_back(e.id);
    return ids;
}

// entries() lists the kept entries by ascending id whatever the walk order; of_type() is the run of
// one top byte within it, a view and not a copy, empty for a type the archive lacks, at either end
// of the id range too.
TEST(FileIndex, ListsEntriesByAscendingIdAndByType) {
    const std::vector<SortedCase> cases = {
        {"empty", {}, {}, {{0x00, {}}, {0x09, {}}, {0xFF, {}}}},
        {"one type at each end of the range, walked out of order",
         {entry(0xFF00'0000, 1), entry(0x0000'0001, 2), entry(0xFFFF'FFFF, 3), entry(0, 4),
          entry(0x00FF'FFFF, 5)},
         {entry(0, 4), entry(0x0000'0001, 2), entry(0x00FF'FFFF, 5), entry(0xFF00'0000, 1),
          entry(0xFFFF'FFFF, 3)},
         {{0x00, {0, 1, 0x00FF'FFFF}},
          {0x01, {}},
          {0x7F, {}},
          {0xFE, {}},
          {0xFF, {0xFF00'0000, 0xFFFF'FFFF}}}},
        {"types with gaps between them",
         {entry(0x0A00'0002, 1), entry(0x0900'0001, 2), entry(0x0100'0000, 3),
          entry(0x0A00'0001, 4), entry(0x0900'0003, 5), entry(0x0900'0002, 6)},
         {entry(0x0100'0000, 3), entry(0x0900'0001, 2), entry(0x0900'0002, 6),
          entry(0x0900'0003, 5), entry(0x0A00'0001, 4), entry(0x0A00'0002, 1)},
         {{0x00, {}},
          {0x01, {0x0100'0000}},
          {0x08, {}},
          {0x09, {0x0900'0001, 0x0900'0002, 0x0900'0003}},
          {0x0A, {0x0A00'0001, 0x0A00'0002}},
          {0x0B, {}},
          {0xFF, {}}}},
        {"a duplicated id stands once, at its place, as the later entry",
         {entry(0x0900'0002, 1), entry(0x0900'0001, 2), entry(0x0900'0002, 3),
          entry(0x0600'0000, 4)},
         {entry(0x0600'0000, 4), entry(0x0900'0001, 2), entry(0x0900'0002, 3)},
         {{0x06, {0x0600'0000}}, {0x09, {0x0900'0001, 0x0900'0002}}}},
    };
    for (const SortedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FileIndex index(c.in_walk_order);
        const std::span<const DatFileEntry> all = index.entries();
        EXPECT_TRUE(std::ranges::equal(all, c.ascending));
        EXPECT_TRUE(std::ranges::equal(index, c.ascending));
        for (const DatFileEntry& e : all) EXPECT_EQ(index.find(e.id), &e) << e.id;
        for (const TypeRange& range : c.types) {
            SCOPED_TRACE(::testing::Message() << "type " << int{range.type});
            const std::span<const DatFileEntry> of_type = index.of_type(range.type);
            EXPECT_EQ(ids_of(of_type), range.ids);
            if (!of_type.empty()) {
                EXPECT_GE(of_type.data(), all.data());
                EXPECT_LE(of_type.data() + of_type.size(), all.data() + all.size());
            }
        }
    }
}

// Ids spread over every type and every digit of the sort, thousands of them with repeats: the
// index is strictly ascending, holds the last entry of each id, and the 256 type ranges tile it.
TEST(FileIndex, TypeRangesTileALargeIndexInOrder) {
    std::vector<DatFileEntry> in_walk_order;
    std::map<std::uint32_t, DatFileEntry> last;
    std::uint32_t state = 777;
    for (std::uint32_t i = 0; i < 20000; ++i) {
        state = state * 1664525u + 1013904223u;
        // Every eighth id repeats one met before.
        const std::uint32_t id = i % 8 == 7 ? in_walk_order[state % i].id : state;
        in_walk_order.push_back(entry(id, i));
        last[id] = in_walk_order.back();
    }
    const FileIndex index(in_walk_order);
    std::vector<DatFileEntry> expected;
    expected.reserve(last.size());
    for (const auto& [id, kept] : last) expected.push_back(kept);
    ASSERT_TRUE(std::ranges::equal(index.entries(), expected));

    std::size_t tiled = 0;
    for (unsigned type = 0; type <= 0xFF; ++type) {
        const auto of_type = index.of_type(static_cast<std::uint8_t>(type));
        ASSERT_EQ(of_type.data(), index.entries().data() + tiled) << "type " << type;
        for (const DatFileEntry& e : of_type) ASSERT_EQ(e.id >> 24, type);
        tiled += of_type.size();
    }
    EXPECT_EQ(tiled, index.size());
}

}  // namespace
}  // namespace marrowvale_dat
