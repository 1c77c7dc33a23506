// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <cstdint>

namespace marrowvale_sample_archive {

// A creature's motion table, far smaller than a human's: two to four stances with the basic
// motions, a handful of swings and the transitions between them. Deterministic for (id, seed).
marrowvale_dat::file_type::motion_table::MotionTable creature_motion_table(std::uint32_t id,
                                                                           std::uint64_t seed);

}  // namespace marrowvale_sample_archive
