#pragma once

// Runs the built marrowvale program as a child process, with standard output where a case needs
// it: a pipe, a file or device, a pipe nobody reads, or a terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marrowvale_tool_test {

struct ToolRun {
    int exit_status = -1;  // 128 + signal number when a signal ended it
    std::string out;       // standard output; on a terminal, everything the terminal received
    std::string err;       // standard error; empty on a terminal, where it is part of `out`
};

// `environment` ("NAME=value") is the child's whole environment. Standard input is /dev/null.
ToolRun run_tool(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {});

enum class StdoutKind : std::uint8_t {
    Pipe,        // captured, as run_tool does
    Path,        // opened for writing at `stdout_path` (e.g. /dev/full)
    ClosedPipe,  // a pipe whose reading end is closed before the program starts
    Closed,      // no standard output at all
    Terminal,    // standard output and standard error are one pseudo-terminal
};

struct SpawnOptions {
    StdoutKind stdout_kind = StdoutKind::Pipe;
    std::string stdout_path{};
    // Files larger than this cannot be written (RLIMIT_FSIZE); the signal is ignored, so writes
    // past it fail with EFBIG.
    std::optional<std::uint64_t> file_size_limit{};
    // The child's working folder; the parent's when empty.
    std::string working_directory{};
};

ToolRun run_tool_with(const SpawnOptions& options, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {});

// What a terminal shows of `transcript` once carriage returns and erase-to-end-of-line sequences
// have done their work: its lines, each ending in a newline.
std::string rendered_screen(const std::string& transcript);

}  // namespace marrowvale_tool_test
