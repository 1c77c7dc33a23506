#pragma once

// Runs a program to its end in an environment of our choosing, with its standard output and
// standard error captured.

#include <sys/types.h>

#include <string>
#include <vector>

namespace marrowvale_harness::testing {

struct ChildResult {
    int exit_status = -1;  // 128 + signal number when a signal ended it
    std::string out;       // empty unless the stream is captured
    std::string err;
};

// Where the child's standard output or standard error goes.
enum class ChildOutput {
    Captured,    // into ChildResult
    // Into ChildResult through a pipe of one page that the child finds non-blocking: a write
    // soon fails with EAGAIN, as on a terminal another program left non-blocking.
    CapturedNonBlocking,
    Closed,      // nowhere: the descriptor is closed
    FullDevice,  // /dev/full, where every write fails for want of space
    ReaderGone,  // a pipe whose reading end is closed: a write raises SIGPIPE, or fails
};

struct ChildStreams {
    ChildOutput out = ChildOutput::Captured;
    ChildOutput err = ChildOutput::Captured;
};

// `environment` ("NAME=value" entries) is the child's whole environment: nothing of ours leaks in.
// Standard input is /dev/null. Throws std::system_error when the program cannot be started.
ChildResult run_child(const std::string& path, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, ChildStreams streams = {});

// Waits for child `pid` to end: its exit status, or 128 + the signal number that ended it.
// Throws std::system_error when it cannot be waited for.
int wait_for_exit(pid_t pid);

}  // namespace marrowvale_harness::testing
