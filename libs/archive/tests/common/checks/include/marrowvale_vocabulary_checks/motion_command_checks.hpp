// SPDX-License-Identifier: MIT
#pragma once

// Checks of the motion command vocabulary, run as cases of the inspection program, which
// registers each with the line of its declaration here: the constant below each declaration. They
// need no data file and may run at the same time as any other case.

#include <marrowvale_vocabulary/motion_command_names.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace common::motion_command_names::tests {

// The lookup's binary search is only valid over a strictly ascending table.
void table_is_strictly_sorted_for_binary_search();
inline constexpr std::uint32_t TABLE_IS_STRICTLY_SORTED_FOR_BINARY_SEARCH_LINE = __LINE__ - 1;

// Known ids resolve to exactly their names, including the three-letter "Off", and an id outside
// the table to nothing.
void lookup_known_commands();
inline constexpr std::uint32_t LOOKUP_KNOWN_COMMANDS_LINE = __LINE__ - 1;

// Commands of each class sort into it, swings by their level.
void classify_known_commands();
inline constexpr std::uint32_t CLASSIFY_KNOWN_COMMANDS_LINE = __LINE__ - 1;

// Expected lookup results, in the optional form that motion_command_name() returns and the
// assertions compare.
inline constexpr std::optional<std::string_view> ABSENT;
inline constexpr std::optional<std::string_view> named(std::string_view name) { return name; }

}  // namespace common::motion_command_names::tests
