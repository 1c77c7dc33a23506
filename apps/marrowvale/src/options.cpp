// SPDX-License-Identifier: MIT
#include "options.hpp"

#include <marrowvale_selections/entry_selection.hpp>
#include <marrowvale_selections/file_id.hpp>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

namespace marrowvale_tool {

using marrowvale_selections::ID_FORMS;
using marrowvale_selections::parse_file_id;
using marrowvale_selections::parse_selection_element;
using marrowvale_selections::parse_type_element;

namespace {

// Declares the operands and options that subcommands share, each text checked while CLI11 parses
// the command line. A check returns an empty string to accept a text and an error message to
// refuse it, which is CLI11's convention. The raw texts land in the caller's `into` variables,
// which CLI11 holds by reference, so these must outlive the parse. Only afterwards does
// checked_selection turn the accepted texts into a Selection.
std::string check_file_id(const std::string& text) {
    if (parse_file_id(text)) return {};
    return fmt::format("'{}' is not a file id: give {}", text, ID_FORMS);
}

std::string check_selection_element(const std::string& text) {
    const auto element = parse_selection_element(text);
    return element ? std::string() : element.error();
}

std::string check_file_type(const std::string& text) {
    const auto element = parse_type_element(text);
    return element ? std::string() : element.error();
}

}  // namespace

// The empty type name keeps CLI11 from printing its own type label beside the operand in the help.
void add_id_operand(CLI::App& command, std::string& into, const std::string& what) {
    command.add_option("ID", into, what + ", in hexadecimal as 0x09000001")
        ->type_name("")
        ->required()
        ->check(check_file_id, "", OPERAND_CHECK);
}

// Binding a vector lets the operand repeat, and required() refuses an empty list; the check runs
// on each id separately.
void add_id_operands(CLI::App& command, std::vector<std::string>& into, const std::string& what) {
    command.add_option("ID", into, what)
        ->type_name("")
        ->required()
        ->check(check_file_id, "", OPERAND_CHECK);
}

// Not required, unlike the ids: with no operand given, `into` stays as the caller left it.
void add_selection_operands(CLI::App& command, std::vector<std::string>& into,
                            const std::string& what) {
    command.add_option("SELECTION", into, what)
        ->type_name("")
        ->check(check_selection_element, "", OPERAND_CHECK);
}

void add_type_option(CLI::App& command, std::vector<std::string>& into, const std::string& what) {
    // One type each time it is given: a type never takes the operands after it.
    command.add_option("--type", into, what)
        ->option_text("TT")
        ->allow_extra_args(false)
        ->check(check_file_type, "");
}

// Texts that skipped those checks could make value() throw here instead of giving a usage error.
marrowvale_selections::Selection checked_selection(std::span<const std::string> operands,
                                                   std::span<const std::string> types) {
    // The checks above passed every text through the same parse as the command line was read.
    return marrowvale_selections::parse_selection(operands, types).value();
}

// Without the flag on the command line, `into` keeps the value the caller gave it.
void add_salvage_flag(CLI::App& command, bool& into) {
    command.add_flag("--salvage", into,
                     "Keep what can be read of a damaged directory: each part lost is a warning, "
                     "and the exit status 1");
}

}  // namespace marrowvale_tool
