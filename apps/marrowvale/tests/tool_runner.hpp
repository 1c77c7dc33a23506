// SPDX-License-Identifier: MIT
#pragma once

// Runs the built marrowvale program as a child process, with its standard output where a case
// needs it: a pipe, /dev/full, a pipe nobody reads, nowhere, or a terminal.

#include <marrowvale_testing/child_process.hpp>

#include <string>
#include <vector>

namespace marrowvale_tool_test {

using ToolRun = marrowvale_testing::ChildResult;
using marrowvale_testing::ChildOptions;
using marrowvale_testing::ChildOutput;

// `environment` ("NAME=value") is the child's whole environment. Standard input is /dev/null.
ToolRun run_tool(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {});

ToolRun run_tool_with(const ChildOptions& options, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {});

// What a terminal shows of `transcript` once carriage returns and erase-to-end-of-line sequences
// have done their work: its lines, each ending in a newline.
std::string rendered_screen(const std::string& transcript);

}  // namespace marrowvale_tool_test
