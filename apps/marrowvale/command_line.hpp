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
    std::optional<std::filesystem::path> archive;  // -a/--archive
    bool debug = false;                            // --debug: errors also in their debug form
    unsigned jobs = 1;                             // --jobs: worker threads of a pass
};

struct InfoArguments {
    bool json = false;
};

enum class LsSort : std::uint8_t { Id, Size, Time };

struct LsArguments {
    std::optional<std::uint8_t> type;
    bool long_form = false;
    bool json = false;
    bool bare = false;            // -1: ids alone
    bool human_readable = false;  // sizes as 1.5K
    LsSort sort = LsSort::Id;
};

struct CatArguments {
    std::uint32_t id = 0;
    bool raw = false;
    bool force = false;
};

struct ExtractArguments {
    std::filesystem::path to;
    std::optional<std::uint8_t> type;
    std::vector<std::uint32_t> ids;  // in the order given, without repeats
    bool raw = false;
    bool force = false;
};

struct VerifyArguments {
    bool json = false;
};

enum class TableFormat : std::uint8_t { Report, Json, Dot };

struct MotionTableArguments {
    std::uint32_t id = 0;
    TableFormat format = TableFormat::Report;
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
// version) and stop, or a usage error: its message and the usage of the command it concerns.
struct PrintAndStop {
    std::string text;
};
struct UsageError {
    std::string message;
    std::string usage;
};
using ParsedCommandLine = std::variant<Invocation, PrintAndStop, UsageError>;

// `arguments` without the program name.
ParsedCommandLine parse_command_line(std::span<const char* const> arguments);

}  // namespace marrowvale_tool
