/*
 * Declares the shared id and type arguments on a CLI11 command and attaches a check to each. A
 * check returns an empty string to accept the text and a message to refuse it. The bound strings
 * keep the text as typed, so a subcommand parses it again when it runs.
 */
#include <options.hpp>

#include <file_id.hpp>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

namespace marrowvale_tool {

namespace {

std::string check_file_id(const std::string& text) {
    if (parse_file_id(text)) return {};
    return fmt::format(
        "'{}' is not a file id: give it in hexadecimal as 0x09000001 or in "
        "decimal as 150994945",
        text);
}

std::string check_file_type(const std::string& text) {
    if (parse_file_type(text)) return {};
    return fmt::format("'{}' is not a file type: give the id's high byte, 0x00 to 0xFF", text);
}

}  // namespace

void add_id_operand(CLI::App& command, std::string& into, const std::string& what) {
    command.add_option("ID", into, what + ", as 0x09000001 or 150994945")
        ->type_name("")
        ->required()
        ->check(check_file_id, "");
}

void add_id_operands(CLI::App& command, std::vector<std::string>& into, const std::string& what) {
    command.add_option("ID", into, what)->type_name("")->check(check_file_id, "");
}

// Without --type, `into` stays as it was; ls takes an empty string to mean no filter.
void add_type_option(CLI::App& command, std::string& into, const std::string& what) {
    command.add_option("--type", into, what)->option_text("0xTT")->check(check_file_type, "");
}

}  // namespace marrowvale_tool
