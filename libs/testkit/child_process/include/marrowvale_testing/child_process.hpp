// SPDX-License-Identifier: MIT
#pragma once

// Runs a program to its end in an environment of our choosing, with its standard output and
// standard error captured, or sent where a test needs them.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marrowvale_testing {

struct ChildResult {
    int exit_status = -1;  // 128 + signal number when a signal ended it
    std::string out;       // empty unless the stream is captured; on a terminal, all it received
    std::string err;
};

// Where the child's standard output or standard error goes.
enum class ChildOutput : std::uint8_t {
    Captured,    // into ChildResult
    // Into ChildResult through a pipe of one page that the child finds non-blocking: a write
    // soon fails with EAGAIN, as on a terminal another program left non-blocking.
    CapturedNonBlocking,
    Closed,      // nowhere: the descriptor is closed
    FullDevice,  // /dev/full, where every write fails for want of space
    ReaderGone,  // a pipe whose reading end is closed: a write raises SIGPIPE, or fails
    // A pseudo-terminal that is the child's controlling terminal, one for both streams when both
    // go there. Everything it received lands in ChildResult::out (in `err` when only standard
    // error goes there), as a terminal shows it: with its line endings and control sequences.
    Terminal,
};

// A signal sent to the child once its output, either stream, holds `after`.
struct SignalOnOutput {
    int signal = 0;
    std::string after;
};

struct ChildOptions {
    ChildOutput out = ChildOutput::Captured;
    ChildOutput err = ChildOutput::Captured;
    // Files larger than this cannot be written (RLIMIT_FSIZE); SIGXFSZ is ignored, so that writes
    // past it fail with EFBIG.
    std::optional<std::uint64_t> file_size_limit{};
    // The child's working folder; ours when empty.
    std::string working_directory{};
    // The most address space the child may map (RLIMIT_AS), and the stack each of its threads
    // takes by default (RLIMIT_STACK): with a large stack, a few threads fill a small space.
    std::optional<std::uint64_t> address_space_limit{};
    std::optional<std::uint64_t> stack_limit{};
    std::optional<SignalOnOutput> signal_on_output{};
    // A child still running this long after it started is killed with SIGKILL (its status is then
    // 137), so that a test of a program that hangs fails instead of hanging too.
    std::optional<std::chrono::seconds> kill_after{};
};

// `environment` ("NAME=value" entries) is the child's whole environment: nothing of ours leaks in.
// Standard input is /dev/null, and SIGPIPE has its default action. Throws std::system_error when
// the program cannot be started.
ChildResult run_child(const std::string& path, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const ChildOptions& options = {});

// Waits for child `pid` to end: its exit status, or 128 + the signal number that ended it.
// Throws std::system_error when it cannot be waited for.
int wait_for_exit(pid_t pid);

}  // namespace marrowvale_testing
