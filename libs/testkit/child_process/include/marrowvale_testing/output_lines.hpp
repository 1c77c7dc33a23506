// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marrowvale_testing {

// The lines of a program's output, without their newlines; a last line without one is kept, and
// a final newline adds no empty line.
std::vector<std::string> lines_of(std::string_view text);

}  // namespace marrowvale_testing
