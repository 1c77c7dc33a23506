// SPDX-License-Identifier: MIT
#pragma once

// The program is a table of subcommands: a row each, with its name, its help, the options it
// declares and how it runs. Adding a subcommand is adding a row; nothing else dispatches.

#include <marrowvale_tool/command_line.hpp>

#include <span>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace marrowvale_tool {

struct Subcommand {
    std::string_view name;
    std::string_view help;
    // Declares the subcommand's options and operands on `command`, bound to values of its own;
    // what it returns runs the subcommand with them once the command line is parsed.
    SubcommandRun (*declare)(CLI::App& command);
};

// Every subcommand, in the order help lists them.
std::span<const Subcommand> subcommands();

// "info, ls, cat, extract, verify or motion-table".
std::string subcommand_names();

}  // namespace marrowvale_tool
