/*
 * Turns the program's arguments into one of three results: an invocation to run, a text to print
 * before stopping, or a usage error with the help that belongs to it. CLI11 does the parsing and
 * writes flags and strings into members of one object, while its checks call the same parsers that
 * later convert the strings. Conversion comes after a successful parse, which is why it
 * dereferences parsed numbers without testing them again. The chosen subcommand is found by
 * comparing pointers kept from construction.
 */
#include <command_line.hpp>

#include <file_id.hpp>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>

#ifndef MARROWVALE_TOOL_VERSION
#error "MARROWVALE_TOOL_VERSION must give the program's version"
#endif

namespace marrowvale_tool {

namespace {

// Both the check and the later conversion pass this same bound to parse_number; if they differed,
// a text accepted by the check could fail to convert.
constexpr unsigned MOST_JOBS = 256;
// A pass reads the archive on one thread, and on a stored archive that thread does all the work
// there is: more threads only cost handing files over, and contend for the folder extract writes
// into. They pay off where there is decompression or parsing to share, when asked for.
constexpr unsigned DEFAULT_JOBS = 1;

constexpr const char* GLOBAL_OPTIONS_NOTE =
    "Options of every subcommand, before or after its name: -a/--archive PATH, --debug, --jobs N.";

constexpr const char* SUBCOMMANDS = "info, ls, cat, extract, verify or motion-table";

unsigned default_jobs() { return DEFAULT_JOBS; }

// The check functions follow CLI11's convention for validators: an empty string accepts the text,
// and anything else is the error message.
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

std::string check_jobs(const std::string& text) {
    // The upper bound goes to parse_number and the lower one is tested here, so 0 is refused even
    // though it is a number.
    const auto jobs = parse_number(text, MOST_JOBS);
    if (jobs && *jobs >= 1) return {};
    return fmt::format("'{}' is not a number of jobs: give 1 to {}", text, MOST_JOBS);
}

// The texts CLI11 collects, turned into our values once it has checked them.
struct Texts {
    std::string archive;
    // Stays empty when the option is absent, and invocation() then falls back to default_jobs().
    std::string jobs;
    std::string type;
    std::string id;
    std::vector<std::string> ids;
    // This initial value stands when --format is absent, so table_format() needs no case for an
    // empty name.
    std::string format = "report";
};

// Any name but "json" and "dot" gives the report; the membership check on --format has already
// turned away unknown names.
TableFormat table_format(const std::string& name) {
    if (name == "json") return TableFormat::Json;
    if (name == "dot") return TableFormat::Dot;
    return TableFormat::Report;
}

// The constructor binds options to members by reference and CLI11 writes through those references
// while parsing. The object must therefore stay where it was built until parsing is over; a copy
// or a move would leave the options writing into the old one.
class CommandLine {
public:
    CommandLine() {
        app_.description(
            "Reads a portal.dat archive: lists, extracts and checks its files, and "
            "shows its motion tables.");
        app_.name("marrowvale");
        // Options of the program are accepted after the subcommand's name as well.
        app_.fallthrough();
        // Exactly one subcommand is required, and invocation() relies on it when it takes the
        // front of the parsed list.
        app_.require_subcommand(1);
        app_.set_version_flag("--version", "marrowvale " MARROWVALE_TOOL_VERSION,
                              "Print the version and exit");
        // The option is kept because its count tells an empty path that was given from no path at
        // all, which the bound string cannot.
        archive_option_ =
            app_.add_option(
                    "-a,--archive", texts_.archive,
                    "The archive (default: MARROWVALE_PORTAL_DAT, then dats/portal.dat of the "
                    "library's source tree)")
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

        // A subcommand takes over its parent's fallthrough setting when it is created, so
        // subcommands have to be added after that setting is made above.
        info_ = app_.add_subcommand(
            "info",
            "The archive's path and size, its header, and counts of its files and "
            "directory");
        add_ls();
        add_cat();
        add_extract();
        verify_ = app_.add_subcommand(
            "verify",
            "Read every file, decompress the compressed ones and parse every motion "
            "table (type 0x09); a line per damaged file, then a summary");
        add_motion_table();
        // With an empty filter get_subcommands returns every declared subcommand; without an
        // argument it would return just the parsed ones, and there are none yet.
        for (CLI::App* command : app_.get_subcommands({})) command->footer(GLOBAL_OPTIONS_NOTE);
    }

    ParsedCommandLine parse(std::span<const char* const> arguments) {
        // CLI11 skips the first element as the program's name, so one is put in front of the
        // caller's arguments, which come without it.
        std::vector<const char*> argv{"marrowvale"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        try {
            app_.parse(static_cast<int>(argv.size()), argv.data());
        } catch (const CLI::CallForHelp&) {
            return PrintAndStop{help_of(deepest_parsed())};
        } catch (const CLI::CallForAllHelp&) {
            return PrintAndStop{help_of(deepest_parsed())};
        } catch (const CLI::CallForVersion& version) {
            return PrintAndStop{std::string(version.what()) + "\n"};
        } catch (const CLI::ParseError& error) {
            return UsageError{usage_message(error), help_of(deepest_parsed())};
        }
        return invocation();
    }

private:
    // The one file id a subcommand takes, into texts_.id.
    void add_required_id(CLI::App* command, const std::string& what) {
        // The subcommands that call this share texts_.id. They cannot overwrite each other's
        // value, since one command line holds a single subcommand.
        command->add_option("ID", texts_.id, what + ", as 0x09000001 or 150994945")
            ->type_name("")
            ->required()
            ->check(check_file_id, "");
    }

    void add_ls() {
        ls_ = app_.add_subcommand("ls", "One line per file, by ascending id");
        // Shares texts_.type with extract's option of the same name; invocation() converts it once
        // for both.
        ls_->add_option("--type", texts_.type, "Only files of this type (the id's high byte)")
            ->option_text("0xTT")
            ->check(check_file_type, "");
        ls_->add_flag("--long", ls_arguments_.long_form,
                      "Add the decompressed size (a compressed file's declared length)");
        ls_->add_flag("--json", ls_arguments_.json, "An array of JSON objects");
    }

    void add_cat() {
        cat_ = app_.add_subcommand("cat", "A file's bytes on standard output");
        add_required_id(cat_, "The file's id");
        cat_->add_flag("--raw", cat_arguments_.raw, "The bytes as stored, not decompressed");
        cat_->add_flag("--force", cat_arguments_.force, "Write binary data to a terminal too");
    }

    void add_extract() {
        extract_ = app_.add_subcommand(
            "extract", "Write files as DIR/TT/XXXXXXXX.bin (type byte, then id, in hexadecimal)");
        extract_->add_option("--to", extract_arguments_.to, "The folder to write into")
            ->option_text("DIR")
            ->required();
        extract_->add_option("--type", texts_.type, "Files of this type (the id's high byte)")
            ->option_text("0xTT")
            ->check(check_file_type, "");
        // Binding to a vector lets ID take any number of values, and the list stays empty when
        // none is given.
        extract_
            ->add_option("ID", texts_.ids,
                         "Files to extract (with --type, these as well); all when none is "
                         "named")
            ->type_name("")
            ->check(check_file_id, "");
        extract_->add_flag("--raw", extract_arguments_.raw,
                           "The bytes as stored, not decompressed");
        extract_->add_flag("--force", extract_arguments_.force, "Replace files that exist");
    }

    void add_motion_table() {
        motion_table_ = app_.add_subcommand(
            "motion-table", "A motion table as the inspection report, as JSON or as a graph");
        add_required_id(motion_table_, "The table's id");
        motion_table_->add_option("--format", texts_.format, "report (default), json or dot")
            ->option_text("FORMAT")
            ->check(CLI::IsMember({"report", "json", "dot"}), "");
    }

    // CLI11's message, but for a subcommand missing or misspelt, which it reports alike.
    std::string usage_message(const CLI::ParseError& error) const {
        // A RequiredError also reports a missing option, such as extract without --to, but then a
        // subcommand has been parsed and CLI11's own message is used. With none parsed, the
        // leftover words tell the cases apart: "lss" gives "'lss' is not a subcommand", and no
        // words at all give "a subcommand is required".
        if (app_.get_subcommands().empty() && dynamic_cast<const CLI::RequiredError*>(&error)) {
            const std::vector<std::string> left = app_.remaining();
            if (left.empty()) return fmt::format("a subcommand is required: {}", SUBCOMMANDS);
            return fmt::format("'{}' is not a subcommand: {}", left.front(), SUBCOMMANDS);
        }
        // "The following argument ..." reads on after "marrowvale: " in lower case; "ID is
        // required" keeps its name.
        std::string message = error.what();
        // The second character decides, and the size test makes it legal to read. A message that
        // opens with an option's name, as "--jobs", has '-' there and stays as it is. The casts
        // matter because islower and tolower are undefined for negative char values.
        if (message.size() > 1 && std::islower(static_cast<unsigned char>(message[1]))) {
            message.front() =
                static_cast<char>(std::tolower(static_cast<unsigned char>(message.front())));
        }
        return message;
    }

    // Called without a filter, get_subcommands lists what was parsed so far. This works after a
    // failed parse too, so an error in an option of ls shows the help of ls.
    const CLI::App* deepest_parsed() const {
        const auto parsed = app_.get_subcommands();
        return parsed.empty() ? &app_ : parsed.back();
    }

    std::string help_of(const CLI::App* command) const {
        // The prefix makes a subcommand's usage line read "marrowvale ls" and not just "ls".
        std::string text = command == &app_ ? app_.help() : command->help("marrowvale");
        if (!text.ends_with('\n')) text.push_back('\n');
        return text;
    }

    // Must run only after app_.parse() has returned normally: the dereferences below and the
    // front() of the parsed list depend on its checks having passed.
    Invocation invocation() {
        Invocation result;
        result.global = global_;
        // Even an empty path, which names nothing, is the one given.
        if (archive_option_->count() > 0) result.global.archive = texts_.archive;
        result.global.jobs =
            texts_.jobs.empty() ? default_jobs() : *parse_number(texts_.jobs, MOST_JOBS);
        // Stays without a value when --type is absent, which means no restriction by type.
        std::optional<std::uint8_t> type;
        if (!texts_.type.empty()) type = parse_file_type(texts_.type);

        const CLI::App* chosen = app_.get_subcommands().front();
        if (chosen == info_) {
            result.command = InfoArguments{};
        } else if (chosen == ls_) {
            ls_arguments_.type = type;
            result.command = ls_arguments_;
        } else if (chosen == cat_) {
            cat_arguments_.id = *parse_file_id(texts_.id);
            result.command = cat_arguments_;
        } else if (chosen == extract_) {
            extract_arguments_.type = type;
            for (const std::string& text : texts_.ids) {
                const std::uint32_t id = *parse_file_id(text);
                // Repeats are found by number, not by spelling: 0x09000001 and 150994945 are the
                // same id and are kept once, at the place of the first. The search is linear, so
                // its cost grows with the square of the number of ids.
                if (std::ranges::find(extract_arguments_.ids, id) == extract_arguments_.ids.end()) {
                    extract_arguments_.ids.push_back(id);
                }
            }
            result.command = extract_arguments_;
        } else if (chosen == verify_) {
            result.command = VerifyArguments{};
        } else {
            result.command =
                MotionTableArguments{*parse_file_id(texts_.id), table_format(texts_.format)};
        }
        return result;
    }

    CLI::App app_;
    // These pointers refer to objects that app_ owns; they serve for comparison and queries and
    // must not be deleted.
    CLI::Option* archive_option_ = nullptr;
    CLI::App* info_ = nullptr;
    CLI::App* ls_ = nullptr;
    CLI::App* cat_ = nullptr;
    CLI::App* extract_ = nullptr;
    CLI::App* verify_ = nullptr;
    CLI::App* motion_table_ = nullptr;
    GlobalOptions global_;
    Texts texts_;
    LsArguments ls_arguments_;
    CatArguments cat_arguments_;
    ExtractArguments extract_arguments_;
};

}  // namespace

ParsedCommandLine parse_command_line(std::span<const char* const> arguments) {
    // A fresh object for each call keeps values of an earlier parse, such as collected ids, out of
    // this one.
    CommandLine command_line;
    return command_line.parse(arguments);
}

}  // namespace marrowvale_tool
