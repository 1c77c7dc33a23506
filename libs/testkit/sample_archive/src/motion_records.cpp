// SPDX-License-Identifier: MIT
#include "motion_records.hpp"

namespace marrowvale_sample_archive {

namespace motion_table = marrowvale_dat::file_type::motion_table;

namespace {

// Mostly film rate, some video and half rates, and a reversed clip now and then.
constexpr float FRAME_RATES[] = {30.0f, 30.0f, 30.0f, 30.0f, 30.0f, 30.0f, 29.97f,
                                 25.0f, 25.0f, 15.0f, 12.5f, 10.0f, -30.0f};

}  // namespace

AnimEntry RecordMaker::anim() {
    AnimEntry entry;
    // Transitions often replay a clip another motion already uses.
    if (next_anim_id_ > first_anim_id_ && random_.percent(10)) {
        entry.anim_id = first_anim_id_ + random_.below(next_anim_id_ - first_anim_id_);
    } else {
        entry.anim_id = next_anim_id_++;
    }
    const std::int32_t length = random_.between(6, 120);
    const std::uint32_t shape = random_.below(100);
    if (shape < 55) {  // the whole clip, counted
        entry.start_frame = 0;
        entry.end_frame = length;
    } else if (shape < 80) {  // the whole clip, to its last frame
        entry.start_frame = 0;
        entry.end_frame = -1;
    } else if (shape < 93) {  // a stretch of a longer clip
        entry.start_frame = random_.between(1, 20);
        entry.end_frame = entry.start_frame + length;
    } else {  // from the last frame back
        entry.start_frame = -1;
        entry.end_frame = length;
    }
    entry.fps = random_.pick(std::span<const float>(FRAME_RATES));
    return entry;
}

MotionData RecordMaker::record(std::uint32_t anim_count, std::optional<Vector3> velocity,
                               std::optional<Vector3> omega, std::uint8_t bitfield) {
    MotionData data;
    data.anims.reserve(anim_count);
    for (std::uint32_t i = 0; i < anim_count; ++i) data.anims.push_back(anim());
    data.velocity = velocity;
    data.omega = omega;
    data.bitfield = bitfield;
    data.flags = static_cast<std::uint8_t>((velocity ? motion_table::VELOCITY_PRESENT : 0) |
                                           (omega ? motion_table::OMEGA_PRESENT : 0));
    return data;
}

std::uint32_t RecordMaker::few_anims() {
    const std::uint32_t roll = random_.below(100);
    return roll < 70 ? 1 : roll < 90 ? 2 : 3;
}

std::uint8_t RecordMaker::bitfield(std::uint32_t clear_percent) {
    std::uint8_t bits = random_.percent(clear_percent) ? motion_table::CLEAR_MODIFIERS : 0;
    if (random_.percent(6)) bits |= 0x02;
    return bits;
}

}  // namespace marrowvale_sample_archive
