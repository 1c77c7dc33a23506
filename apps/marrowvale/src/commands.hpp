// SPDX-License-Identifier: MIT
#pragma once

// The subcommands, one source file each: the options each declares (a row of the table in
// subcommands.cpp), and the run that returns the program's exit status.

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

int run_info(const Context& context, const InfoArguments& arguments);
int run_ls(const Context& context, const LsArguments& arguments);
int run_cat(const Context& context, const CatArguments& arguments);
int run_extract(const Context& context, const ExtractArguments& arguments);
int run_verify(const Context& context, const VerifyArguments& arguments);
int run_motion_table(const Context& context, const MotionTableArguments& arguments);

}  // namespace marrowvale_tool
