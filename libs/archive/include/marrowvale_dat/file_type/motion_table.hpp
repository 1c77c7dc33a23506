// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_common/math.hpp>
#include <marrowvale_dat/byte_cursor.hpp>
#include <marrowvale_dat/file_type/anim_array.hpp>
#include <marrowvale_dat/flat_map.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace marrowvale_dat::file_type::motion_table {

using marrowvale_common::math::Vector3;

// The file type of motion tables: the high byte of their file ids.
inline constexpr std::uint8_t FILE_TYPE = 0x09;

inline constexpr std::uint8_t VELOCITY_PRESENT = 0x01;
inline constexpr std::uint8_t OMEGA_PRESENT = 0x02;
// Bit 0 of a record's bitfield.
inline constexpr std::uint8_t CLEAR_MODIFIERS = 0x01;

// One motion record: its animations, optional velocity and angular velocity, and its flags.
struct MotionData {
    AnimArray anims{};
    std::optional<Vector3> velocity{};
    std::optional<Vector3> omega{};
    std::uint8_t bitfield{};
    std::uint8_t flags{};  // the stored presence flags, masked to VELOCITY_PRESENT | OMEGA_PRESENT

    friend bool operator==(const MotionData&, const MotionData&) = default;
};

// Records by key. Every map of a table is a FlatMap: seeded at random, in no order to rely on.
using MotionDataMap = FlatMap<MotionData>;

// A creature's catalogue of motions, by style (stance). Keys and values are kept exactly as read.
struct MARROWVALE_DAT_EXPORT MotionTable {
    std::uint32_t id{};
    std::uint32_t default_style{};
    FlatMap<std::uint32_t> style_defaults;
    MotionDataMap cycles;
    MotionDataMap modifiers;
    FlatMap<MotionDataMap> links;

    // Reads a whole table from a cursor whose position 0 is the file's first byte (record padding
    // is counted from there). Bytes after the last link group are ignored. The one failure is
    // the ReadError of the field the bytes ran out in, inside the frames of the records around
    // it. A count reserves room only for what the bytes left can hold.
    static std::expected<MotionTable, ReadError> read(ByteCursor& cursor);
    // The same over a whole file's bytes, read where they lie: nothing is copied.
    static std::expected<MotionTable, ReadError> read(std::span<const std::uint8_t> bytes);

    friend bool operator==(const MotionTable&, const MotionTable&) = default;
};

// Reads one counted map of motion records. A later key replaces an earlier one.
MARROWVALE_DAT_EXPORT std::expected<MotionDataMap, ReadError> parse_motion_data_map(ByteCursor& cursor);

// Why table `id`, `size` bytes long, could not be read, in one line of words, at the offset where
// the read that failed began: "motion table 0x09000006 is cut short: a value at offset 0x838 runs
// past the end of its 2104 bytes while parsing field 'x' in Vector3 (in field 'velocity' in
// MotionData)".
MARROWVALE_DAT_EXPORT std::string failure_message(std::uint32_t id, const ReadError& failure,
                                                  std::uint64_t size);

}  // namespace marrowvale_dat::file_type::motion_table
