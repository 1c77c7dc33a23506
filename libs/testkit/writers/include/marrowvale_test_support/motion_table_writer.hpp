// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace marrowvale_test_support {

using marrowvale_dat::file_type::motion_table::AnimEntry;
using marrowvale_dat::file_type::motion_table::MotionData;
using marrowvale_dat::file_type::motion_table::MotionDataMap;
using marrowvale_dat::file_type::motion_table::MotionTable;
using marrowvale_dat::file_type::motion_table::Vector3;

// Writes a motion table's bytes in exactly the order of the calls, little-endian, so that tests
// can write what no MotionTable holds: duplicate keys, odd flags bytes, counts larger than the
// data, files cut anywhere. Record padding is counted from the first byte written.
class MotionTableBytes {
public:
    MotionTableBytes& u8(std::uint8_t value);
    MotionTableBytes& u32(std::uint32_t value);
    MotionTableBytes& i32(std::int32_t value);
    MotionTableBytes& f32(float value);  // the float's bits as they are, NaN payloads included
    MotionTableBytes& raw(std::span<const std::uint8_t> bytes);

    // Readable names for the u32 of a count and of a style default pair.
    MotionTableBytes& count(std::uint32_t value) { return u32(value); }
    MotionTableBytes& map_count(std::uint32_t value) { return u32(value); }
    MotionTableBytes& style_default(std::uint32_t style, std::uint32_t substate);

    MotionTableBytes& vector3(const Vector3& vector);
    MotionTableBytes& anim(const AnimEntry& entry);
    // Zero bytes up to the next multiple of 4.
    MotionTableBytes& align();
    // A record's three header bytes and the padding after them.
    MotionTableBytes& record_header(std::uint8_t anim_count, std::uint8_t bitfield,
                                    std::uint8_t flags_byte);
    // A whole record: header, animations, then velocity when the flags byte has 0x01 and omega
    // when it has 0x02 (an absent vector is written as zeros). The first form writes
    // flags_byte_of(data). Throws std::invalid_argument for more than 255 animations.
    MotionTableBytes& record(const MotionData& data);
    MotionTableBytes& record(const MotionData& data, std::uint8_t flags_byte);
    // A map entry: the key, then the record.
    MotionTableBytes& entry(std::uint32_t key, const MotionData& data);
    // A whole map: its count, then its entries in ascending key order.
    MotionTableBytes& map(const MotionDataMap& records);

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // The first `length` bytes (all of them when there are fewer).
    std::vector<std::uint8_t> cut(std::size_t length) const;

private:
    std::vector<std::uint8_t> bytes_;
};

// The flags byte written for a record: its stored flags, plus the presence bit of each vector it
// holds, so that reading the bytes back gives the same record.
std::uint8_t flags_byte_of(const MotionData& data);

// The file bytes of `table`: id, default_style, style defaults, cycles, modifiers and link
// groups, every map in ascending key order (hash maps have none of their own).
std::vector<std::uint8_t> serialize_motion_table(const MotionTable& table);

}  // namespace marrowvale_test_support
