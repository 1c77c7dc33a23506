// SPDX-License-Identifier: MIT
#include "e2e_archives.hpp"

#include <motion_table_report/header.hpp>

#include <array>
#include <cstdint>

namespace marrowvale_e2e {
namespace {

using marrowvale_test_support::AnimEntry;
using marrowvale_test_support::FileSpec;
using marrowvale_test_support::MotionData;
using marrowvale_test_support::MotionTableBytes;
using marrowvale_test_support::Vector3;
namespace motion_table = marrowvale_dat::file_type::motion_table;

using motion_table_report::HUMAN_MOTION_TABLE_ID;
// Builds the archives for the end-to-end runs, mostly from one small motion table.
// report_fixture_table fills that table through two record helpers, one for animations and one for
// a velocity; the archive functions then serialize it, store it under a chosen id or cut the
// result short. The table that breaks off in its velocity is written field by field instead.
constexpr std::uint32_t OTHER_MOTION_TABLE_ID = 0x09000002;

MotionData record(std::vector<AnimEntry> anims, std::uint8_t bitfield = 0) {
    MotionData data;
    data.anims = {anims.begin(), anims.end()};
    data.bitfield = bitfield;
    return data;
}

// Sets the flag together with the value, so that the record announces the velocity it carries.
MotionData record_with_velocity(Vector3 velocity) {
    MotionData data;
    data.velocity = velocity;
    data.flags = motion_table::VELOCITY_PRESENT;
    return data;
}

}  // namespace

MotionTable report_fixture_table() {
    MotionTable table;
    table.id = HUMAN_MOTION_TABLE_ID;
    table.default_style = 0x8000003D;  // NonCombat
    table.style_defaults = {
        {0x8000003C, 0x41000003},  // HandCombat: Ready
        {0x8000003D, 0x41000003},  // NonCombat: Ready
        {0x80001234, 0xDEADBEEF},  // neither has a name
    };
    // A key joins the low bits of stance and substate: 0x003D0003 stands for 0x8000003D with
    // 0x41000003.
    table.cycles = {
        {0x003D0003, record({{0x03000001, 0, 29, 30.0f}}, 0x01)},
        {0x003C0003, record_with_velocity({1.5f, -2.25f, 0.0f})},
        {0x003C1234, record({})},  // no command of this substate has a name
    };
    table.modifiers = {
        {0x003C0186, record({{0x03000186, -1, 24, 29.97f}})},  // AttackHigh4
        {0x003E0186, record({}, 0xFF)},                         // AttackHigh4 again
        {0x003D004C, record({}, 0xFE)},                         // Cheer, a modifier only
    };
    // Outer keys are built like the cycle keys; an inner key is the target command without its
    // class byte, so 0x4000002B becomes 0x0000002B.
    table.links = {
        {0x003C0003,
         {
             {0x00000186, record({{0x03000A01, 0, 24, 30.0f}, {}}, 0x01)},  // AttackHigh4
             {0x0000002B, record({})},                                      // MagicBlast
             {0x00000185, record({})},  // OffhandKick: neither swing nor gesture
         }},
        {0x003D0003, {}},
    };
    return table;
}

WrittenArchive archive_with_report_fixture() {
    return marrowvale_test_support::write_archive({
        FileSpec{.id = HUMAN_MOTION_TABLE_ID,
                 .bytes = marrowvale_test_support::serialize_motion_table(report_fixture_table()),
                 .compress = true},
        FileSpec{.id = OTHER_MOTION_TABLE_ID, .bytes = {1, 2, 3, 4}},
    });
}

WrittenArchive archive_without_human_table() {
    // Only the file id differs: the table inside still carries HUMAN_MOTION_TABLE_ID as its own
    // id.
    return marrowvale_test_support::write_archive({
        FileSpec{.id = OTHER_MOTION_TABLE_ID,
                 .bytes = marrowvale_test_support::serialize_motion_table(report_fixture_table())},
    });
}

WrittenArchive archive_with_truncated_header() {
    WrittenArchive archive = archive_with_report_fixture();
    // The length is tied to where the writer places file_size, so a change of header layout needs
    // a new number.
    archive.truncate(330);
    return archive;
}

WrittenArchive archive_with_table_cut_in_velocity() {
    MotionTableBytes table;
    table.u32(HUMAN_MOTION_TABLE_ID).u32(0x8000003D).count(0);
    table.map_count(1).u32(0x003D0003).record_header(0, 0, motion_table::VELOCITY_PRESENT);
    // Four bytes of x and three of y make up the seven; z and all later parts of the table are
    // left out. The archive around it is written whole, so reading gets as far as the table.
    table.f32(1.0f).raw(std::array<std::uint8_t, 3>{0, 0, 0x80});
    return marrowvale_test_support::write_archive({
        FileSpec{.id = HUMAN_MOTION_TABLE_ID, .bytes = table.bytes(), .compress = true},
    });
}

}  // namespace marrowvale_e2e
