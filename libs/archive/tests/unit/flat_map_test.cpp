// SPDX-License-Identifier: MIT
#include <marrowvale_dat/flat_map.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using marrowvale_dat::FlatMap;
using Model = std::map<std::uint32_t, std::string>;
using Entries = std::vector<std::pair<std::uint32_t, std::string>>;

// The map's contents in key order, to compare with a model whatever the map's own order.
Model contents(const FlatMap<std::string>& map) {
    Model out;
    for (const auto& [key, value] : map) {
        EXPECT_TRUE(out.emplace(key, value).second) << "key " << key << " twice";
    }
    return out;
}

FlatMap<std::string> build(const Entries& in_order, std::size_t room) {
    FlatMap<std::string>::Builder builder(room);
    for (const auto& [key, value] : in_order) builder.add(key, value);
    return std::move(builder).finish();
}

// Key sets a hash of the key's low bits, or of the key itself, would pile into a few slots.
struct KeySet {
    const char* name;
    std::uint32_t count;
    std::function<std::uint32_t(std::uint32_t)> key;
};

std::uint32_t node_map_bucket_count(std::uint32_t keys) {
    std::unordered_map<std::uint32_t, int> sized;
    sized.reserve(keys);
    return static_cast<std::uint32_t>(sized.bucket_count());
}

std::vector<KeySet> hostile_key_sets() {
    const std::uint32_t buckets = node_map_bucket_count(50'000);
    return {
        {"consecutive", 50'000, [](std::uint32_t i) { return i; }},
        {"multiples of 2^16, as stance keys", 50'000, [](std::uint32_t i) { return i << 16; }},
        {"multiples of 2^12", 200'000, [](std::uint32_t i) { return i << 12; }},
        {"0 and 2^31", 2, [](std::uint32_t i) { return i << 31; }},
        {"multiples of a node map's bucket count", 50'000,
         [buckets](std::uint32_t i) { return i * buckets; }},
        {"stances by substates", 50'000,
         [](std::uint32_t i) { return (i / 200 + 1) << 16 | (3 + i % 200); }},
    };
}

// The probes a search for every key takes beyond the first, per key: at most about 0.5 for keys
// spread as if at random at the loads the index keeps; near half the count when they pile up.
double mean_displacement(const FlatMap<std::string>& map) {
    return static_cast<double>(map.key_index().total_displacement()) /
           static_cast<double>(map.size());
}

TEST(FlatMap, BehavesAsAMapOverManyInsertionsAndLookups) {
    // A fixed walk over keys that wrap around the slot array and make it grow several times.
    FlatMap<std::string> map;
    Model model;
    std::uint64_t state = 7;
    for (int step = 0; step < 20'000; ++step) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto key = static_cast<std::uint32_t>((state >> 33) % 3000) * 0x1'0001u;
        const std::string value = std::to_string(step);
        switch ((state >> 20) % 4) {
            case 0:
                map.insert_or_assign(key, value);
                model.insert_or_assign(key, value);
                break;
            case 1:
                EXPECT_EQ(map.try_emplace(key, value).second, model.try_emplace(key, value).second);
                break;
            case 2:
                map[key] += "+";
                model[key] += "+";
                break;
            case 3: {
                const auto found = map.find(key);
                ASSERT_EQ(found != map.end(), model.contains(key));
                if (found != map.end()) {
                    EXPECT_EQ(found->second, model.at(key));
                }
                break;
            }
        }
    }
    EXPECT_EQ(map.size(), model.size());
    EXPECT_EQ(contents(map), model);
}

TEST(FlatMap, LookupsOfAbsentKeys) {
    FlatMap<std::string> map{{1, "one"}, {0x8000'0001, "high"}};
    EXPECT_TRUE(map.contains(0x8000'0001));
    EXPECT_EQ(map.count(1), 1u);
    EXPECT_EQ(map.count(2), 0u);
    EXPECT_EQ(map.find(2), map.end());
    EXPECT_THROW(map.at(2), std::out_of_range);
    const FlatMap<std::string> empty;
    EXPECT_EQ(empty.find(0), empty.end());
    EXPECT_FALSE(empty.contains(0));
    EXPECT_THROW(empty.at(0), std::out_of_range);
}

TEST(FlatMap, ALaterKeyReplacesTheValueWhole) {
    const FlatMap<std::string> listed{{5, "first"}, {6, "other"}, {5, "second"}};
    EXPECT_EQ(contents(listed), (Model{{5, "second"}, {6, "other"}}));

    FlatMap<std::string> map;
    EXPECT_TRUE(map.insert_or_assign(9, "a").second);
    EXPECT_FALSE(map.insert_or_assign(9, "b").second);
    EXPECT_FALSE(map.try_emplace(9, "c").second);  // try_emplace keeps what is there
    EXPECT_EQ(map.at(9), "b");
    EXPECT_EQ(map.size(), 1u);
}

// Built from entries in the order they were read, as the readers build their maps.
TEST(FlatMap, BuildsFromEntriesInOrderWithTheLastOfEachKey) {
    struct Case {
        std::string label;
        Entries in_order;
        Model expected;
    };
    std::vector<Case> cases = {
        {"none", {}, {}},
        {"distinct", {{3, "a"}, {1, "b"}, {2, "c"}}, {{1, "b"}, {2, "c"}, {3, "a"}}},
        {"the first key again at the end", {{3, "a"}, {1, "b"}, {3, "c"}}, {{1, "b"}, {3, "c"}}},
        {"one key throughout", {{4, "a"}, {4, "b"}, {4, "c"}}, {{4, "c"}}},
        {"repeats between new keys",
         {{1, "a"}, {1, "b"}, {2, "c"}, {1, "d"}, {3, "e"}, {2, "f"}, {4, "g"}},
         {{1, "d"}, {2, "f"}, {3, "e"}, {4, "g"}}},
    };
    // Longer runs, whose entries are indexed while later ones are still being added: keys that
    // come back after a few entries and after many.
    for (const std::uint32_t period : {3u, 37u, 1000u}) {
        Case c{"keys again every " + std::to_string(period) + " entries", {}, {}};
        for (std::uint32_t i = 0; i < 200; ++i) {
            const std::uint32_t key = (i % period) << 16;
            c.in_order.emplace_back(key, std::to_string(i));
            c.expected[key] = std::to_string(i);
        }
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::size_t room : {c.in_order.size(), std::size_t{0}}) {
            const FlatMap<std::string> map = build(c.in_order, room);
            EXPECT_EQ(contents(map), c.expected) << "room for " << room;
            for (const auto& [key, value] : c.expected) EXPECT_EQ(map.at(key), value);
        }
    }
}

TEST(FlatMap, NoKeysCrowdTheSlots) {
    for (const KeySet& set : hostile_key_sets()) {
        SCOPED_TRACE(set.name);
        Entries in_order;
        FlatMap<std::string> inserted;
        for (std::uint32_t i = 0; i < set.count; ++i) {
            in_order.emplace_back(set.key(i), std::string());
            inserted[set.key(i)];
        }
        const FlatMap<std::string> built = build(in_order, in_order.size());
        ASSERT_EQ(built.size(), set.count);
        ASSERT_EQ(inserted.size(), set.count);
        EXPECT_LT(mean_displacement(built), 1.0);
        EXPECT_LT(mean_displacement(inserted), 1.0);
        EXPECT_TRUE(built.contains(set.key(set.count - 1)));
        EXPECT_FALSE(built.contains(set.key(set.count - 1) + 1));
    }
}

TEST(FlatMap, EqualityIgnoresOrder) {
    const FlatMap<std::string> map{{1, "a"}, {2, "b"}, {3, "c"}};
    EXPECT_EQ(map, (FlatMap<std::string>{{3, "c"}, {1, "a"}, {2, "b"}}));
    EXPECT_NE(map, (FlatMap<std::string>{{1, "a"}, {2, "b"}}));
    EXPECT_NE(map, (FlatMap<std::string>{{1, "a"}, {2, "b"}, {3, "x"}}));
    EXPECT_NE(map, (FlatMap<std::string>{{1, "a"}, {2, "b"}, {4, "c"}}));
    EXPECT_EQ(FlatMap<std::string>{}, FlatMap<std::string>{});
}

TEST(FlatMap, CopiesAreIndependentAndMovedFromMapsAreEmpty) {
    FlatMap<std::string> original{{1, "a"}, {2, "b"}};
    FlatMap<std::string> copy = original;
    copy[3] = "c";
    copy.at(1) = "changed";
    EXPECT_EQ(contents(original), (Model{{1, "a"}, {2, "b"}}));

    FlatMap<std::string> assigned{{9, "z"}};
    assigned = copy;
    EXPECT_EQ(assigned, copy);

    // What a move leaves behind is part of what is tested here.
    // NOLINTBEGIN(bugprone-use-after-move)
    FlatMap<std::string> moved = std::move(original);
    EXPECT_EQ(contents(moved), (Model{{1, "a"}, {2, "b"}}));
    EXPECT_TRUE(original.empty());
    EXPECT_FALSE(original.contains(1));
    original[7] = "again";
    EXPECT_EQ(contents(original), (Model{{7, "again"}}));
    // NOLINTEND(bugprone-use-after-move)
}

TEST(FlatMap, AReservedMapKeepsItsEntriesInPlace) {
    FlatMap<std::string> map;
    map.reserve(1000);
    const std::string* first = &map[0];
    for (std::uint32_t key = 1; key < 1000; ++key) map[key * 0x1'0000];
    EXPECT_EQ(first, &map.at(0));
}

// A value whose construction fails leaves the map as it was, its index included.
TEST(FlatMap, AValueThatFailsToConstructLeavesTheMapUnchanged) {
    struct Fragile {
        explicit Fragile(bool fail) {
            if (fail) throw std::runtime_error("refused");
        }
    };
    FlatMap<Fragile> map;
    for (std::uint32_t key = 0; key < 4; ++key) map.try_emplace(key, false);
    // The fifth key finds the first slots at their limit and makes them grow first.
    EXPECT_THROW(map.try_emplace(100, true), std::runtime_error);
    EXPECT_EQ(map.size(), 4u);
    EXPECT_FALSE(map.contains(100));
    for (std::uint32_t key = 0; key < 4; ++key) EXPECT_TRUE(map.contains(key));
    EXPECT_TRUE(map.try_emplace(100, false).second);
    EXPECT_EQ(map.size(), 5u);
}

}  // namespace
