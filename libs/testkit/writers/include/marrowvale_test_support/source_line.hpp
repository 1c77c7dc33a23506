// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace marrowvale_test_support {

// The text of line `number` (from 1) of `file`, a path from the root of the source tree as the
// places our sources record show it; "(no such line)" when the file is shorter or cannot be read.
// For tests that check a recorded place still holds what it names.
std::string source_line(std::string_view file, std::uint32_t number);

}  // namespace marrowvale_test_support
