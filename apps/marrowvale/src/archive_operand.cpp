// SPDX-License-Identifier: MIT
#include "archive_operand.hpp"

#include "options.hpp"

#include <marrowvale_selections/entry_selection.hpp>
#include <marrowvale_selections/file_id.hpp>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <string_view>

namespace marrowvale_tool {

using marrowvale_selections::ID_FORMS;
using marrowvale_selections::selection_forms;

namespace {

// Follows symbolic links and accepts anything found, folders included; a query that fails for any
// reason counts as not existing.
bool exists(const char* path) {
    struct stat metadata {};
    return ::stat(path, &metadata) == 0;
}

bool names_the_archive_option(std::string_view name) { return name == "-a" || name == "--archive"; }

// The first positional argument that is not the subcommand's name, as CLI11 will see it.
struct Scan {
    const CLI::App* command = nullptr;     // the subcommand named, if any
    std::optional<std::size_t> candidate;  // index of the first operand
    bool before_command = false;           // it comes before the subcommand's name
    bool archive_option = false;           // -a/--archive is given
    bool help = false;                     // --help or --version, which win over the rest
};

// Walks the arguments before CLI11 parses them, telling operands from options and option values by
// what the program and the subcommand declare. It goes on past the first operand, because the
// subcommand's name, -a or --help may still follow.
Scan scan(const CLI::App& program, std::span<CLI::App* const> commands,
          std::span<const char* const> arguments) {
    Scan result;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view token = arguments[i];
        // The first "--" ends the options; later tokens are names or operands even if they start
        // with a dash.
        if (!options_ended && token == "--") {
            options_ended = true;
            continue;
        }
        // A lone "-" is an operand, not an option, hence the size test.
        if (!options_ended && token.size() > 1 && token.front() == '-') {
            const bool long_form = token.starts_with("--");
            // "--name=value", "-aVALUE": the value is part of the token.
            const std::size_t equals = token.find('=');
            // "--sort=size" gives "--sort" with its value attached; "-aVALUE" gives "-a", likewise
            // attached. A long option without "=" keeps its whole text.
            const std::string name(long_form ? token.substr(0, equals) : token.substr(0, 2));
            const bool value_attached =
                long_form ? equals != std::string_view::npos : token.size() > 2;
            if (names_the_archive_option(name)) result.archive_option = true;
            if (name == "-h" || name == "--help" || name == "--version") result.help = true;
            // The subcommand's own options are looked up first, then the program's; before the
            // subcommand's name only the latter can match.
            const CLI::Option* option =
                result.command != nullptr ? result.command->get_option_no_throw(name) : nullptr;
            if (option == nullptr) option = program.get_option_no_throw(name);
            // Skips the separate value of an option that needs one, so in "ls --sort size" the
            // word "size" is not taken for an operand. Flags need no value and skip nothing. A
            // missing value at the end just ends the loop.
            if (option != nullptr && option->get_expected_min() > 0 && !value_attached) ++i;
            continue;
        }
        // Only the first matching token names the subcommand; the same word again is an operand.
        if (result.command == nullptr) {
            const auto named = std::ranges::find_if(
                commands, [&](const CLI::App* command) { return command->get_name() == token; });
            if (named != commands.end()) {
                result.command = *named;
                continue;
            }
        }
        if (!result.candidate) {
            result.candidate = i;
            // Must be settled now, as the name may come later: "x.dat ls" gives true, "ls x.dat"
            // gives false.
            result.before_command = result.command == nullptr;
        }
    }
    return result;
}

// The subcommand's operand option, with the check that tells its operands.
const CLI::Option* operand_option(const CLI::App& command) {
    const auto positionals =
        command.get_options([](const CLI::Option* option) { return option->get_positional(); });
    return positionals.empty() ? nullptr : positionals.front();
}

// The check returns an empty string for text it accepts. The cast is there only to look the check
// up; the option is not changed.
bool is_operand(const CLI::Option& option, const std::string& text) {
    auto* check = const_cast<CLI::Option&>(option).get_validator(OPERAND_CHECK);
    return check != nullptr && (*check)(text).empty();
}

}  // namespace

// Finds an archive given as the first operand and removes it from the arguments, so that CLI11
// sees only what belongs to the subcommand. Arguments come back unchanged when there is nothing to
// take.
std::expected<ArchiveOperand, ArchiveOperandError> take_archive_operand(
    const CLI::App& program, std::span<CLI::App* const> commands,
    std::span<const char* const> arguments) {
    ArchiveOperand result{{arguments.begin(), arguments.end()}, std::nullopt};
    const Scan found = scan(program, commands, arguments);
    // With -a the archive is already chosen, so every operand is the subcommand's; with help or
    // version no archive is needed.
    if (found.archive_option || found.help || !found.candidate) return result;
    const char* text = arguments[*found.candidate];
    const auto take = [&] {
        result.archive = text;
        // The index from the scan still fits, since the copy has the same order and nothing has
        // been removed from it yet.
        result.arguments.erase(result.arguments.begin() +
                               static_cast<std::ptrdiff_t>(*found.candidate));
        return result;
    };
    // Before the subcommand's name it is an archive or a misspelt subcommand, which CLI11 names
    // when no subcommand follows.
    if (found.before_command) {
        if (exists(text)) return take();
        if (found.command == nullptr) return result;
        return std::unexpected(ArchiveOperandError{
            fmt::format("'{}' is neither an archive that exists nor a subcommand", text),
            &program});
    }
    // A subcommand is known here, because the operand came after its name. Its own check goes
    // before the file system: text that reads as an id stays an operand even if a file has that
    // name.
    const CLI::Option* operands = operand_option(*found.command);
    if (operands != nullptr && is_operand(*operands, text)) return result;
    // "cat portal.dat 0x09000001" becomes "cat 0x09000001" with portal.dat as the archive,
    // provided that file exists.
    if (exists(text)) return take();
    std::string message;
    // This is the case of info, which declares no operands.
    if (operands == nullptr) {
        message = fmt::format("'{}' is not an archive that exists, and {} takes no other operand",
                              text, found.command->get_name());
    } else {
        // The operand's declared name selects the wording, so renaming SELECTION where it is
        // declared would drop ranges and globs from the message.
        const bool selection = operands->get_name() == "SELECTION";
        message = fmt::format("'{}' is neither an archive that exists nor a file id{}: {}", text,
                              selection ? ", range or glob" : "",
                              selection ? selection_forms() : "give " + std::string(ID_FORMS));
    }
    return std::unexpected(ArchiveOperandError{std::move(message), found.command});
}

}  // namespace marrowvale_tool
