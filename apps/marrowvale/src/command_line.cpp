// SPDX-License-Identifier: MIT
#include <marrowvale_tool/command_line.hpp>

#include <marrowvale_tool/did_you_mean.hpp>
#include <marrowvale_tool/parse_number.hpp>
#include <marrowvale_tool/subcommand.hpp>

#include "archive_operand.hpp"
#include "display.hpp"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>

#ifndef MARROWVALE_TOOL_VERSION
#error "MARROWVALE_TOOL_VERSION must give the program's version"
#endif

namespace marrowvale_tool {

namespace {

constexpr unsigned MOST_JOBS = 256;
// A pass reads the archive on one thread, and on a stored archive that thread does all the work
// there is: more threads only cost handing files over, and contend for the folder extract writes
// into. They pay off where there is decompression or parsing to share, when asked for.
constexpr unsigned DEFAULT_JOBS = 1;

constexpr const char* GLOBAL_OPTIONS_NOTE =
    "Options of every subcommand, before or after its name: -a/--archive PATH, --debug, --jobs N.";

unsigned default_jobs() { return DEFAULT_JOBS; }

std::string check_jobs(const std::string& text) {
    const auto jobs = parse_number(text, MOST_JOBS);
    if (jobs && *jobs >= 1) return {};
    return fmt::format("'{}' is not a number of jobs: give 1 to {}", text, MOST_JOBS);
}

// The texts CLI11 collects for the program's own options, turned into values once it has
// checked them.
struct Texts {
    std::string archive;
    std::string jobs;
};

class CommandLine {
public:
    CommandLine() {
        app_.description(
            "Reads a portal.dat archive: lists, extracts and checks its files, and "
            "shows its motion tables.\n"
            "The archive is -a PATH, or the first operand before or after the subcommand when it "
            "is not an id; else MARROWVALE_PORTAL_DAT; else ./portal.dat.\n"
            "Ids and types are hexadecimal, as the program prints them: 0x9000001, 09000001 (8 "
            "digits), out/09/09000001.bin; --type 0x09 or 09. Decimal ids and types are not "
            "accepted.");
        app_.name("marrowvale");
        // Options of the program are accepted after the subcommand's name as well.
        app_.fallthrough();
        app_.require_subcommand(1);
        app_.set_version_flag("--version", "marrowvale " MARROWVALE_TOOL_VERSION,
                              "Print the version and exit");
        archive_option_ =
            app_.add_option("-a,--archive", texts_.archive,
                            "The archive (else the first operand, when it is not an id; else "
                            "MARROWVALE_PORTAL_DAT; else ./portal.dat)")
                ->option_text("PATH");
        app_.add_flag("--debug", global_.debug, "Show each error's debug form as well");
        app_.add_option(
                "--jobs", texts_.jobs,
                fmt::format(
                    "Threads that decompress, parse or write the files of extract and verify; "
                    "more than 1 work beside the thread reading the archive (default {})",
                    default_jobs()))
            ->option_text("N")
            ->check(check_jobs, "");
        app_.footer(GLOBAL_OPTIONS_NOTE);

        for (const Subcommand& row : subcommands()) {
            CLI::App* command = app_.add_subcommand(std::string(row.name), std::string(row.help));
            commands_.push_back(command);
            runs_.push_back(row.declare(*command));
            command->footer(GLOBAL_OPTIONS_NOTE);
        }
    }

    ParsedCommandLine parse(std::span<const char* const> arguments) {
        auto taken = take_archive_operand(app_, commands_, arguments);
        if (!taken) {
            return UsageError{display_text(taken.error().message),
                              help_line(taken.error().command)};
        }
        archive_operand_ = taken->archive;
        std::vector<const char*> argv{"marrowvale"};
        argv.insert(argv.end(), taken->arguments.begin(), taken->arguments.end());
        try {
            app_.parse(static_cast<int>(argv.size()), argv.data());
        } catch (const CLI::CallForHelp&) {
            return PrintAndStop{help_of(deepest_parsed())};
        } catch (const CLI::CallForAllHelp&) {
            return PrintAndStop{help_of(deepest_parsed())};
        } catch (const CLI::CallForVersion& version) {
            return PrintAndStop{std::string(version.what()) + "\n"};
        } catch (const CLI::ParseError& error) {
            return UsageError{display_text(usage_message(error)), help_line(deepest_parsed())};
        }
        return invocation();
    }

private:
    // CLI11's message, but for a subcommand missing or misspelt, which it reports alike; a
    // mistyped subcommand or option comes with what it may have meant.
    std::string usage_message(const CLI::ParseError& error) const {
        if (app_.get_subcommands().empty() && dynamic_cast<const CLI::RequiredError*>(&error)) {
            const std::vector<std::string> left = app_.remaining();
            if (left.empty())
                return fmt::format("a subcommand is required: {}", subcommand_names());
            if (left.front().starts_with('-')) return unexpected_option(left.front());
            std::vector<std::string> names;
            for (const Subcommand& row : subcommands()) names.emplace_back(row.name);
            return fmt::format("'{}' is not a subcommand: {}{}", left.front(), subcommand_names(),
                               did_you_mean(left.front(), names));
        }
        // "The following argument ..." reads on after "marrowvale: " in lower case; "ID is
        // required" keeps its name.
        std::string message = error.what();
        if (message.size() > 1 && std::islower(static_cast<unsigned char>(message[1]))) {
            message.front() =
                static_cast<char>(std::tolower(static_cast<unsigned char>(message.front())));
        }
        // Of the arguments left over, an option's value is no option: a single option among them
        // is what was mistyped.
        if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
            std::vector<std::string> options = app_.remaining(true);
            std::erase_if(options,
                          [](const std::string& extra) { return !extra.starts_with('-'); });
            if (options.size() == 1) message += option_suggestion(options.front());
        }
        return message;
    }

    std::string unexpected_option(const std::string& given) const {
        return "the following argument was not expected: " + given + option_suggestion(given);
    }

    // The options of the command the error concerns and of those it lies in, which it takes too.
    // A subcommand's own option, spelt right, was given before the subcommand: it is told where
    // it goes rather than offered back as a guess.
    std::string option_suggestion(std::string_view given) const {
        const std::string_view name = given.substr(0, given.find('='));
        std::vector<std::string> names;
        for (const CLI::App* command = deepest_parsed(); command != nullptr;
             command = command->get_parent()) {
            const std::size_t own = names.size();
            for (const CLI::Option* option : command->get_options()) {
                for (const std::string& long_name : option->get_lnames()) {
                    names.push_back("--" + long_name);
                }
                for (const std::string& short_name : option->get_snames()) {
                    names.push_back("-" + short_name);
                }
            }
            if (command != &app_ && std::find(names.begin() + static_cast<std::ptrdiff_t>(own),
                                              names.end(), name) != names.end()) {
                return fmt::format("; {} is an option of '{}': give it after '{}'", name,
                                   command->get_name(), command->get_name());
            }
        }
        return did_you_mean(name, names);
    }

    const CLI::App* deepest_parsed() const {
        const auto parsed = app_.get_subcommands();
        return parsed.empty() ? &app_ : parsed.back();
    }

    // Where the usage of the command an error concerns is to be had.
    std::string help_line(const CLI::App* command) const {
        return command == &app_
                   ? "Run 'marrowvale --help' for usage."
                   : fmt::format("Run 'marrowvale {} --help' for usage.", command->get_name());
    }

    std::string help_of(const CLI::App* command) const {
        std::string text = command == &app_ ? app_.help() : command->help("marrowvale");
        if (!text.ends_with('\n')) text.push_back('\n');
        return text;
    }

    Invocation invocation() const {
        Invocation result;
        result.global = global_;
        // Even an empty path, which names nothing, is the one given.
        if (archive_option_->count() > 0) {
            result.global.archive = texts_.archive;
        } else if (archive_operand_) {
            result.global.archive = *archive_operand_;
            result.global.archive_is_operand = true;
        }
        // check_jobs has accepted any text given; none is the default.
        result.global.jobs = parse_number(texts_.jobs, MOST_JOBS).value_or(default_jobs());
        // CLI11 requires exactly one subcommand, and every one is a row of the table.
        const CLI::App* chosen = app_.get_subcommands().front();
        for (std::size_t i = 0; i < commands_.size(); ++i) {
            if (commands_[i] == chosen) {
                result.subcommand = subcommands()[i].name;
                result.run = runs_[i];
            }
        }
        return result;
    }

    CLI::App app_;
    CLI::Option* archive_option_ = nullptr;
    std::optional<std::string> archive_operand_;
    std::vector<CLI::App*> commands_;  // by row of the table
    std::vector<SubcommandRun> runs_;
    GlobalOptions global_;
    Texts texts_;
};

}  // namespace

ParsedCommandLine parse_command_line(std::span<const char* const> arguments) {
    CommandLine command_line;
    return command_line.parse(arguments);
}

}  // namespace marrowvale_tool
