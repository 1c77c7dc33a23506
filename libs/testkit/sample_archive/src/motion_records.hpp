// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_test_support/seeded_random.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <cstdint>
#include <optional>

namespace marrowvale_sample_archive {

using marrowvale_test_support::derive_seed;
using marrowvale_test_support::SeededRandom;

using marrowvale_dat::file_type::motion_table::AnimEntry;
using marrowvale_dat::file_type::motion_table::MotionData;
using marrowvale_dat::file_type::motion_table::MotionTable;
using marrowvale_dat::file_type::motion_table::Vector3;

// A table key: the stance's low half above the substate.
constexpr std::uint32_t table_key(std::uint32_t stance, std::uint32_t substate) {
    return (stance & 0xFFFF) << 16 | (substate & 0xFFFF);
}

// Makes the records of one table: animations numbered from one base the way an asset pipeline
// hands out ids, frame ranges and rates as animators leave them, flags now and then.
class RecordMaker {
public:
    RecordMaker(SeededRandom& random, std::uint32_t first_anim_id)
        : random_(random), first_anim_id_(first_anim_id), next_anim_id_(first_anim_id) {}

    AnimEntry anim();

    // A record of `anim_count` animations; the presence flags follow the vectors given.
    MotionData record(std::uint32_t anim_count, std::optional<Vector3> velocity = {},
                      std::optional<Vector3> omega = {}, std::uint8_t bitfield = 0);

    // 1 to 3 animations, mostly 1.
    std::uint32_t few_anims();
    // CLEAR_MODIFIERS with probability `percent`, and now and then another bit the report ignores.
    std::uint8_t bitfield(std::uint32_t clear_percent);

private:
    SeededRandom& random_;
    std::uint32_t first_anim_id_;
    std::uint32_t next_anim_id_;
};

}  // namespace marrowvale_sample_archive
