// SPDX-License-Identifier: MIT
#pragma once

#include <span>

namespace marrowvale_tool {

// The whole program: parses `arguments` (without the program name), runs the subcommand, and
// returns the exit status: 0 success, 1 failure, 2 a usage error.
int run(std::span<const char* const> arguments);

}  // namespace marrowvale_tool
