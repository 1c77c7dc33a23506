#pragma once

// Runs a program to its end in an environment of our choosing, with its standard output and
// standard error captured.

#include <string>
#include <vector>

namespace marrowvale_harness::testing {

struct ChildResult {
    int exit_status = -1;  // 128 + signal number when a signal ended it
    std::string out;
    std::string err;
};

// `environment` ("NAME=value" entries) is the child's whole environment: nothing of ours leaks in.
// Standard input is /dev/null. Throws std::system_error when the program cannot be started.
ChildResult run_child(const std::string& path, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment);

}  // namespace marrowvale_harness::testing
