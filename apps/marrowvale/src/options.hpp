// SPDX-License-Identifier: MIT
#pragma once

// Options and operands that several subcommands declare alike, checked as CLI11 parses them.

#include <marrowvale_selections/entry_selection.hpp>

#include <span>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace marrowvale_tool {

// The name every operand check carries, so that the archive operand can be told from an operand
// (see archive_operand.hpp).
inline constexpr const char* OPERAND_CHECK = "operand";

// The one file id a subcommand takes, required, as the operand ID.
void add_id_operand(CLI::App& command, std::string& into, const std::string& what);
// One file id or more, as the operands ID...
void add_id_operands(CLI::App& command, std::vector<std::string>& into, const std::string& what);
// Ids, ranges and globs, any number, as the operands SELECTION...
void add_selection_operands(CLI::App& command, std::vector<std::string>& into,
                            const std::string& what);
// --type TT, any number of times.
void add_type_option(CLI::App& command, std::vector<std::string>& into, const std::string& what);
// The selection of the SELECTION operands and --type options, once their checks passed.
marrowvale_selections::Selection checked_selection(std::span<const std::string> operands,
                                                   std::span<const std::string> types);
// --salvage: open an archive whose directory is damaged all the same.
void add_salvage_flag(CLI::App& command, bool& into);

}  // namespace marrowvale_tool
