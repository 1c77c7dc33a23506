// SPDX-License-Identifier: MIT
#include "random_seed.hpp"

#include <random>

namespace marrowvale_dat::detail {

std::uint64_t random_odd_multiplier() {
    // One generator per thread, seeded once from the system: drawing is then cheap.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator() | 1;
}

}  // namespace marrowvale_dat::detail
