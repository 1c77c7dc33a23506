// SPDX-License-Identifier: MIT
#include "seed_set.hpp"

#include <marrowvale_sample_archive/sample_archive.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>

#include <algorithm>
#include <limits>
#include <map>

namespace marrowvale_fuzz_seeds {

namespace {

using marrowvale_test_support::AnimEntry;
using marrowvale_test_support::MotionData;
using marrowvale_test_support::MotionDataMap;
using marrowvale_test_support::MotionTable;
using marrowvale_test_support::MotionTableBytes;
using marrowvale_test_support::serialize_motion_table;
using marrowvale_test_support::Vector3;

// About `wanted` (at least 1) of a map's entries, spread evenly over its ascending keys, so that
// a small table still holds every stance of the big one.
template <class Map>
Map spread(const Map& map, std::size_t wanted) {
    const std::map<typename Map::key_type, typename Map::mapped_type> ordered(map.begin(),
                                                                              map.end());
    const std::size_t step = std::max<std::size_t>(1, ordered.size() / wanted);
    Map out;
    std::size_t i = 0;
    for (const auto& [key, value] : ordered) {
        if (i++ % step == 0) out.emplace(key, value);
    }
    return out;
}

// The human-like table cut down to a few records of each kind: its real command ids, stances and
// flags, at a size the fuzzer mutates quickly.
MotionTable small_human_like(const MotionTable& full) {
    MotionTable small;
    small.id = full.id;
    small.default_style = full.default_style;
    small.style_defaults = full.style_defaults;
    small.cycles = spread(full.cycles, 24);
    small.modifiers = spread(full.modifiers, 8);
    for (const auto& [key, group] : spread(full.links, 12)) {
        small.links.emplace(key, spread(group, 3));
    }
    return small;
}

MotionData record(std::uint32_t anim_id, std::uint8_t bitfield) {
    MotionData data;
    data.anims.push_back(AnimEntry{anim_id, 0, 30, 30.0f});
    data.bitfield = bitfield;
    return data;
}

// Records of every flags shape, with the floats a report must print: NaN, infinities, negatives.
std::vector<std::uint8_t> odd_records() {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    MotionData moving = record(0x0300'0001, 0xFF);
    moving.velocity = Vector3{0.0f, 4.0f, -0.5f};
    moving.omega = Vector3{nan, inf, -inf};
    MotionData reversed;
    reversed.anims = {AnimEntry{0x0300'0002, 40, -3, -15.0f}, AnimEntry{0x0300'0003, 0, 0, nan}};
    MotionData spinning = record(0x0300'0004, 0x02);
    spinning.omega = Vector3{0.0f, 0.0f, 1.5f};

    MotionTableBytes bytes;
    bytes.u32(0x0900'0002).u32(0x8000'003D).count(2);
    bytes.style_default(0x8000'003D, 0x4100'0003).style_default(0x8000'003C, 0x4100'0003);
    bytes.map_count(4);
    bytes.entry(0x003D'0003, moving);
    bytes.entry(0x003D'0005, reversed);
    bytes.entry(0x003C'0003, spinning);
    bytes.u32(0x003C'0007).record(record(0x0300'0005, 0), 0xFD);  // only velocity, other bits set
    bytes.map_count(1).entry(0x003D'0055, record(0x0300'0006, 0x01));
    bytes.count(1).u32(0x003D'0003).map(MotionDataMap{{0x4500'0005, moving}});
    return bytes.bytes();
}

// Repeated keys everywhere: style defaults, map entries and link groups.
std::vector<std::uint8_t> repeated_keys() {
    MotionTableBytes bytes;
    bytes.u32(0x0900'0003).u32(0x8000'003D).count(2);
    bytes.style_default(0x8000'003D, 1).style_default(0x8000'003D, 2);
    bytes.map_count(2).entry(0x003D'0003, record(1, 0)).entry(0x003D'0003, record(2, 1));
    bytes.map_count(0);
    bytes.count(2);
    bytes.u32(0x003D'0003).map(MotionDataMap{{0x1000'0051, record(3, 0)}});
    bytes.u32(0x003D'0003).map(MotionDataMap{{0x1000'0052, record(4, 0)}});
    bytes.u32(0xDEAD'BEEF);  // trailing bytes are ignored
    return bytes.bytes();
}

// Counts far beyond what the data holds.
std::vector<std::uint8_t> huge_counts() {
    MotionTableBytes bytes;
    bytes.u32(1).u32(2).count(0).map_count(0xFFFF'FFFF).entry(5, record(6, 0));
    return bytes.bytes();
}

// The last record of the last link group ends after its three header bytes: its padding byte is
// skipped, not read, so the table still reads.
std::vector<std::uint8_t> ends_before_padding() {
    MotionTableBytes bytes;
    bytes.u32(4).u32(0x8000'003D).count(0).map_count(0).map_count(0);
    bytes.count(1).u32(0x003D'0003).map_count(1).u32(0x4100'0003).u8(0).u8(0).u8(0);
    return bytes.bytes();
}

// Keys that differ only in their high bits, in every map: they would all share one slot of a map
// hashed by its low bits.
std::vector<std::uint8_t> flooding_keys() {
    constexpr std::uint32_t KEYS = 96;
    const auto key = [](std::uint32_t i) { return i << 20; };
    MotionTableBytes bytes;
    bytes.u32(0x0900'0005).u32(0x8000'003D).count(KEYS);
    for (std::uint32_t i = 0; i < KEYS; ++i) bytes.style_default(key(i), 0x4100'0003);
    for (int map = 0; map < 2; ++map) {  // cycles, modifiers
        bytes.map_count(KEYS);
        for (std::uint32_t i = 0; i < KEYS; ++i) bytes.entry(key(i), MotionData{});
    }
    bytes.count(KEYS);
    for (std::uint32_t i = 0; i < KEYS; ++i) {
        bytes.u32(key(i)).map_count(i < 4 ? KEYS : 0);
        if (i < 4) {
            for (std::uint32_t j = 0; j < KEYS; ++j) bytes.entry(key(j), MotionData{});
        }
    }
    return bytes.bytes();
}

std::vector<std::uint8_t> cut(const std::vector<std::uint8_t>& bytes, std::size_t length) {
    const std::size_t kept = std::min(length, bytes.size());
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept)};
}

}  // namespace

SeedSet motion_table_seeds() {
    const MotionTable human = marrowvale_sample_archive::human_like_motion_table();
    const std::vector<std::uint8_t> small = serialize_motion_table(small_human_like(human));

    SeedSet seeds;
    seeds.push_back({"human_like", serialize_motion_table(human)});
    seeds.push_back({"small_human_like", small});
    seeds.push_back({"empty", MotionTableBytes().u32(0x0900'0001).u32(0).count(0).map_count(0)
                                  .map_count(0).count(0).bytes()});
    seeds.push_back({"odd_records", odd_records()});
    seeds.push_back({"repeated_keys", repeated_keys()});
    seeds.push_back({"huge_counts", huge_counts()});
    seeds.push_back({"ends_before_padding", ends_before_padding()});
    seeds.push_back({"flooding_keys", flooding_keys()});

    // Cut tables: inside the fixed fields, a style default, a record header, an animation entry,
    // a vector, and one byte short of the end.
    const std::vector<std::uint8_t> odd = odd_records();
    for (const std::size_t length : {7u, 15u, 30u, 45u, 70u, 101u}) {
        seeds.push_back({"odd_records_cut_" + std::to_string(length), cut(odd, length)});
    }
    seeds.push_back({"small_human_like_cut_half", cut(small, small.size() / 2)});
    seeds.push_back({"small_human_like_cut_end", cut(small, small.size() - 1)});
    return seeds;
}

}  // namespace marrowvale_fuzz_seeds
