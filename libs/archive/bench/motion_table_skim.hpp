// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace marrowvale_bench {

// The motion table reader's forward pass without building anything: every count, key, record
// header, animation entry and vector is read (bounds checked) and folded into a sum, and nothing
// is allocated. What MotionTable::read costs beyond this is its maps and arrays. Empty when the
// bytes end too early.
std::optional<std::uint64_t> skim_motion_table(std::span<const std::uint8_t> bytes);

}  // namespace marrowvale_bench
