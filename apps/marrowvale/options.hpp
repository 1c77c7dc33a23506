#pragma once

// Options and operands that several subcommands declare alike, checked as CLI11 parses them.

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace marrowvale_tool {

// The one file id a subcommand takes, required, as the operand ID.
void add_id_operand(CLI::App& command, std::string& into, const std::string& what);
// Any number of file ids, as the operands ID...
void add_id_operands(CLI::App& command, std::vector<std::string>& into, const std::string& what);
// --type 0xTT.
void add_type_option(CLI::App& command, std::string& into, const std::string& what);

}  // namespace marrowvale_tool
