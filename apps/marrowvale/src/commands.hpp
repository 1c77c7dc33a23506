// SPDX-License-Identifier: MIT
#pragma once

// The subcommands, one source file each, with the arguments it takes: the options each declares
// (a row of the table in subcommands.cpp) and the run they return.

#include <marrowvale_tool/command_line.hpp>
#include <marrowvale_tool/context.hpp>

namespace CLI {
class App;
}

namespace marrowvale_tool {

SubcommandRun declare_info(CLI::App& command);
SubcommandRun declare_ls(CLI::App& command);
SubcommandRun declare_cat(CLI::App& command);
SubcommandRun declare_extract(CLI::App& command);
SubcommandRun declare_verify(CLI::App& command);
SubcommandRun declare_motion_table(CLI::App& command);

}  // namespace marrowvale_tool
