#pragma once

// The subcommands, one source file each. Each returns the program's exit status.

#include <command_line.hpp>
#include <context.hpp>

namespace marrowvale_tool {

int run_info(const Context& context, const InfoArguments& arguments);
int run_ls(const Context& context, const LsArguments& arguments);
int run_cat(const Context& context, const CatArguments& arguments);
int run_extract(const Context& context, const ExtractArguments& arguments);
int run_verify(const Context& context, const VerifyArguments& arguments);
int run_motion_table(const Context& context, const MotionTableArguments& arguments);

}  // namespace marrowvale_tool
