// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace marrowvale_dat::detail {

// An odd 64-bit multiplier drawn at random, for multiplicative hashing of values an archive
// chooses: with a multiplier nobody can know in advance, no archive can be crafted to make its ids
// or offsets collide and turn lookups quadratic.
std::uint64_t random_odd_multiplier();

}  // namespace marrowvale_dat::detail
