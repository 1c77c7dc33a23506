// SPDX-License-Identifier: MIT
#include <marrowvale_test_support/motion_table_writer.hpp>

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace marrowvale_test_support {

namespace motion_table = marrowvale_dat::file_type::motion_table;

namespace {

// Builds the little-endian bytes of a motion table in memory. The appenders grow one buffer and
// return *this, so the larger ones are chains of the smaller: a record is a header, its animations
// and its optional vectors, a map is a count and keyed records, and serialize_motion_table joins
// these into a whole table. Map keys are written in ascending order, so equal tables give equal
// bytes whatever order their maps iterate in.
template <class Map>
std::vector<std::uint32_t> sorted_keys(const Map& map) {
    std::vector<std::uint32_t> keys;
    keys.reserve(map.size());
    for (const auto& [key, value] : map) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

MotionTableBytes& MotionTableBytes::u8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

// Low byte first on any host: 0x01020304 is appended as 04 03 02 01.
MotionTableBytes& MotionTableBytes::u32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return *this;
}

// The cast keeps the two's complement bits, so -1 is written as FF FF FF FF.
MotionTableBytes& MotionTableBytes::i32(std::int32_t value) {
    return u32(static_cast<std::uint32_t>(value));
}

// Writes the float's bit pattern, not a converted number: 1.0f is 0x3F800000 and is appended as 00
// 00 80 3F.
MotionTableBytes& MotionTableBytes::f32(float value) {
    return u32(std::bit_cast<std::uint32_t>(value));
}

MotionTableBytes& MotionTableBytes::raw(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

MotionTableBytes& MotionTableBytes::style_default(std::uint32_t style, std::uint32_t substate) {
    return u32(style).u32(substate);
}

MotionTableBytes& MotionTableBytes::vector3(const Vector3& vector) {
    return f32(vector.x).f32(vector.y).f32(vector.z);
}

MotionTableBytes& MotionTableBytes::anim(const AnimEntry& entry) {
    return u32(entry.anim_id).i32(entry.start_frame).i32(entry.end_frame).f32(entry.fps);
}

// Pads with zeros to a multiple of four counted from the start of the buffer, not of the record: 7
// bytes become 8, and 8 stay 8.
MotionTableBytes& MotionTableBytes::align() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    return *this;
}

// Begun at a multiple of four, the three bytes get one zero of padding, so the animations start
// four bytes on.
MotionTableBytes& MotionTableBytes::record_header(std::uint8_t anim_count, std::uint8_t bitfield,
                                                  std::uint8_t flags_byte) {
    return u8(anim_count).u8(bitfield).u8(flags_byte).align();
}

MotionTableBytes& MotionTableBytes::record(const MotionData& data) {
    return record(data, flags_byte_of(data));
}

// The flags byte alone decides which vectors follow: a flagged vector the data lacks is written as
// a default Vector3, and one the data has but the flags omit is left out.
MotionTableBytes& MotionTableBytes::record(const MotionData& data, std::uint8_t flags_byte) {
    // The count is stored in one byte; 256 animations would be counted as 0 and still be written.
    if (data.anims.size() > 255) {
        throw std::invalid_argument("MotionTableBytes: a record holds at most 255 animations");
    }
    record_header(static_cast<std::uint8_t>(data.anims.size()), data.bitfield, flags_byte);
    for (const AnimEntry& entry : data.anims) anim(entry);
    if (flags_byte & motion_table::VELOCITY_PRESENT) vector3(data.velocity.value_or(Vector3{}));
    if (flags_byte & motion_table::OMEGA_PRESENT) vector3(data.omega.value_or(Vector3{}));
    return *this;
}

MotionTableBytes& MotionTableBytes::entry(std::uint32_t key, const MotionData& data) {
    return u32(key).record(data);
}

MotionTableBytes& MotionTableBytes::map(const MotionDataMap& records) {
    map_count(static_cast<std::uint32_t>(records.size()));
    for (std::uint32_t key : sorted_keys(records)) entry(key, records.at(key));
    return *this;
}

// A length past the end is clamped, so cut(1000) of 10 bytes gives all 10. The buffer itself is
// unchanged.
std::vector<std::uint8_t> MotionTableBytes::cut(std::size_t length) const {
    return {bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(length, size()))};
}

// Bits are only added: a presence bit already set in data.flags stays set without its vector, and
// record() then writes a default one.
std::uint8_t flags_byte_of(const MotionData& data) {
    std::uint8_t flags = data.flags;
    if (data.velocity) flags |= motion_table::VELOCITY_PRESENT;
    if (data.omega) flags |= motion_table::OMEGA_PRESENT;
    return flags;
}

std::vector<std::uint8_t> serialize_motion_table(const MotionTable& table) {
    MotionTableBytes out;
    out.u32(table.id).u32(table.default_style);
    out.count(static_cast<std::uint32_t>(table.style_defaults.size()));
    for (std::uint32_t style : sorted_keys(table.style_defaults)) {
        out.style_default(style, table.style_defaults.at(style));
    }
    out.map(table.cycles).map(table.modifiers);
    out.count(static_cast<std::uint32_t>(table.links.size()));
    // Each outer key is followed by a complete map with its own count.
    for (std::uint32_t key : sorted_keys(table.links)) out.u32(key).map(table.links.at(key));
    return out.bytes();
}

}  // namespace marrowvale_test_support
