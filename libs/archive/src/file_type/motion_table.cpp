// SPDX-License-Identifier: MIT
#include <marrowvale_dat/file_type/motion_table.hpp>

#include <marrowvale_common/try.hpp>

#include <algorithm>
#include <cstring>

namespace marrowvale_dat::file_type::motion_table {

namespace {

// Smallest number of bytes one item of each counted section occupies. A count read from the file
// reserves room only for as many items as the remaining bytes could hold, so a corrupt count can
// never reserve memory the data does not back.
constexpr std::uint64_t STYLE_DEFAULT_BYTES = 8;  // key and value
constexpr std::uint64_t MOTION_ENTRY_BYTES = 7;   // key and the record's three header bytes
constexpr std::uint64_t LINK_GROUP_BYTES = 8;     // outer key and the inner map's count

std::size_t bounded_capacity(std::uint32_t count, const ByteCursor& cursor,
                             std::uint64_t item_bytes) {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(count, cursor.remaining() / item_bytes));
}

std::expected<Vector3, ReadError> read_vector3(ByteCursor& cursor) {
    MARROWVALE_TRY(x, in_field(cursor.read_f32(), Vector3::x_site));
    MARROWVALE_TRY(y, in_field(cursor.read_f32(), Vector3::y_site));
    MARROWVALE_TRY(z, in_field(cursor.read_f32(), Vector3::z_site));
    return Vector3{*x, *y, *z};
}

std::expected<AnimEntry, ReadError> read_anim_entry(ByteCursor& cursor) {
    MARROWVALE_TRY(anim_id, cursor.read_u32());
    MARROWVALE_TRY(start_frame, cursor.read_i32());
    MARROWVALE_TRY(end_frame, cursor.read_i32());
    MARROWVALE_TRY(fps, cursor.read_f32());
    return AnimEntry{*anim_id, *start_frame, *end_frame, *fps};
}

std::expected<MotionData, ReadError> read_motion_data(ByteCursor& cursor) {
    MARROWVALE_TRY(anim_count, cursor.read_u8());
    MARROWVALE_TRY(bitfield, cursor.read_u8());
    MARROWVALE_TRY(stored_flags, cursor.read_u8());
    // Records align to 4 bytes from the file's first byte; the padding is skipped, not read.
    MARROWVALE_TRY(aligned, cursor.align_to(4));

    MotionData record;
    record.bitfield = *bitfield;
    record.flags = *stored_flags & (VELOCITY_PRESENT | OMEGA_PRESENT);
    record.anims.reserve(*anim_count);  // at most 255 entries
    for (unsigned i = 0; i < *anim_count; ++i) {
        MARROWVALE_TRY(entry, read_anim_entry(cursor));
        record.anims.push_back(*entry);
    }
    if ((record.flags & VELOCITY_PRESENT) != 0) {
        MARROWVALE_TRY(velocity, read_vector3(cursor));
        record.velocity = *velocity;
    }
    if ((record.flags & OMEGA_PRESENT) != 0) {
        MARROWVALE_TRY(omega, read_vector3(cursor));
        record.omega = *omega;
    }
    return record;
}

template <class T>
T load(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// Reads one map entry straight from the bytes when all of them are there, with one check of the
// bounds, into `entries`; the same values and end position as the careful reads above.
// When its bytes may not all be there it reads nothing and returns false, and the careful reads
// fail at the field where they run out.
bool read_whole_entry(ByteCursor& cursor, MotionDataMap::Builder& entries) {
    const std::span<const std::uint8_t> bytes = cursor.bytes();
    const std::uint64_t start = cursor.position();
    if (start > bytes.size() || bytes.size() - start < 7) return false;
    const std::uint8_t* in = bytes.data() + start;
    const std::uint8_t anim_count = in[4];
    const auto flags = static_cast<std::uint8_t>(in[6] & (VELOCITY_PRESENT | OMEGA_PRESENT));
    const std::uint64_t body = (start + 7 + 3) & ~std::uint64_t{3};  // past the padding
    const std::uint64_t end = body + 16 * std::uint64_t{anim_count} +
                              12 * std::uint64_t{(flags & 1u) + (flags >> 1)};
    if (end > bytes.size()) return false;

    // Made in its place: a record built beside it and moved in costs more than the reading.
    MotionData& record = entries.add(load<std::uint32_t>(in));
    record.bitfield = in[5];
    record.flags = flags;
    const std::uint8_t* at = bytes.data() + body;
    record.anims.reserve(anim_count);
    for (unsigned i = 0; i < anim_count; ++i, at += 16) {
        record.anims.push_back({load<std::uint32_t>(at), load<std::int32_t>(at + 4),
                                load<std::int32_t>(at + 8), load<float>(at + 12)});
    }
    if ((flags & VELOCITY_PRESENT) != 0) {
        record.velocity = Vector3{load<float>(at), load<float>(at + 4), load<float>(at + 8)};
        at += 12;
    }
    if ((flags & OMEGA_PRESENT) != 0) {
        record.omega = Vector3{load<float>(at), load<float>(at + 4), load<float>(at + 8)};
    }
    cursor.set_position(end);
    return true;
}

}  // namespace

std::expected<MotionDataMap, ReadError> parse_motion_data_map(ByteCursor& cursor) {
    MARROWVALE_TRY(count, cursor.read_u32());
    // A later key replaces an earlier one whole.
    MotionDataMap::Builder entries(bounded_capacity(*count, cursor, MOTION_ENTRY_BYTES));
    for (std::uint32_t i = 0; i < *count; ++i) {
        if (read_whole_entry(cursor, entries)) continue;
        MARROWVALE_TRY(key, cursor.read_u32());
        MARROWVALE_TRY(record, read_motion_data(cursor));
        entries.add(*key, std::move(*record));
    }
    return std::move(entries).finish();
}

std::expected<MotionTable, ReadError> MotionTable::read(ByteCursor& cursor) {
    MotionTable table;
    MARROWVALE_TRY(id, cursor.read_u32());
    MARROWVALE_TRY(default_style, cursor.read_u32());
    table.id = *id;
    table.default_style = *default_style;

    MARROWVALE_TRY(style_count, cursor.read_u32());
    FlatMap<std::uint32_t>::Builder style_defaults(
        bounded_capacity(*style_count, cursor, STYLE_DEFAULT_BYTES));
    for (std::uint32_t i = 0; i < *style_count; ++i) {
        MARROWVALE_TRY(style, cursor.read_u32());
        MARROWVALE_TRY(substate, cursor.read_u32());
        style_defaults.add(*style, *substate);
    }
    table.style_defaults = std::move(style_defaults).finish();

    MARROWVALE_TRY(cycles, parse_motion_data_map(cursor));
    table.cycles = std::move(*cycles);
    MARROWVALE_TRY(modifiers, parse_motion_data_map(cursor));
    table.modifiers = std::move(*modifiers);

    MARROWVALE_TRY(group_count, cursor.read_u32());
    // A repeated outer key replaces the earlier group whole; nothing is merged.
    FlatMap<MotionDataMap>::Builder links(bounded_capacity(*group_count, cursor, LINK_GROUP_BYTES));
    for (std::uint32_t i = 0; i < *group_count; ++i) {
        MARROWVALE_TRY(outer_key, cursor.read_u32());
        MARROWVALE_TRY(group, parse_motion_data_map(cursor));
        links.add(*outer_key, std::move(*group));
    }
    table.links = std::move(links).finish();
    return table;
}

std::expected<MotionTable, ReadError> MotionTable::read(std::span<const std::uint8_t> bytes) {
    ByteCursor cursor = ByteCursor::borrowing(bytes);
    return read(cursor);
}

#undef MV_TRY

}  // namespace marrowvale_dat::file_type::motion_table
