// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marrowvale_tool {

// Options every subcommand takes, before or after its name.
struct GlobalOptions {
    std::optional<std::filesystem::path> archive;  // -a/--archive, or the first operand
    bool archive_is_operand = false;               // named by the first operand
    bool debug = false;                            // --debug: errors also in their debug form
    unsigned jobs = 1;                             // --jobs: worker threads of a pass
};

struct Context;

// Runs the subcommand the command line named, with the options it gave; the exit status.
using SubcommandRun = std::function<int(const Context& context)>;

struct Invocation {
    GlobalOptions global;
    std::string_view subcommand;  // its name
    SubcommandRun run;
};

// What the command line asks for: a command to run, a text to print on standard output (help,
// version) and stop, or a usage error: its message, with whatever it echoes escaped, and the line
// that says where the usage of the command it concerns is to be had.
struct PrintAndStop {
    std::string text;
};
struct UsageError {
    std::string message;
    std::string help_line;
};
using ParsedCommandLine = std::variant<Invocation, PrintAndStop, UsageError>;

// `arguments` without the program name.
ParsedCommandLine parse_command_line(std::span<const char* const> arguments);

}  // namespace marrowvale_tool
