// SPDX-License-Identifier: MIT
#pragma once

// Suggestions for a mistyped name: a subcommand or an option.

#include <span>
#include <string>
#include <string_view>

namespace marrowvale_tool {

// "; did you mean 'ls'?" naming the candidates closest to `given`, all of them when several are
// as close; empty when none is close enough to be what was meant. Leading dashes are not compared,
// so "-long" finds "--long" and "--lnog" finds it as "lnog" does "long".
std::string did_you_mean(std::string_view given, std::span<const std::string> candidates);

// The edit distance between `a` and `b`: insertions, deletions, substitutions and swaps of two
// neighbouring characters, each counting one.
std::size_t edit_distance(std::string_view a, std::string_view b);

}  // namespace marrowvale_tool
