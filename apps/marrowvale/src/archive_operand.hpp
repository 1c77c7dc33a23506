// SPDX-License-Identifier: MIT
#pragma once

// The archive as people give it: the first operand, before or after the subcommand's name, names
// the archive unless -a/--archive does or it reads as one of the subcommand's own operands.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace marrowvale_tool {

struct ArchiveOperand {
    std::vector<const char*> arguments;  // the command line without the archive operand
    std::optional<std::string> archive;  // the archive operand, when there is one
};

// A first operand that is neither an archive that exists nor an operand of the subcommand.
struct ArchiveOperandError {
    std::string message;
    const CLI::App* command;  // whose usage to show
};

// `program` is the command line's app, with `commands` its subcommands; an operand check of a
// subcommand carries the name OPERAND_CHECK.
std::expected<ArchiveOperand, ArchiveOperandError> take_archive_operand(
    const CLI::App& program, std::span<CLI::App* const> commands,
    std::span<const char* const> arguments);

}  // namespace marrowvale_tool
