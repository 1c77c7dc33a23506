#pragma once

// Runs a program to its end with its standard output and standard error captured.

#include <string>
#include <vector>

namespace marrowvale_harness::testing {

struct ChildResult {
    int exit_status = -1;  // 128 + signal number when a signal ended it
    std::string out;
    std::string err;
};

// Throws std::system_error when the program cannot be started. environment adds "NAME=value"
// entries to this process's environment.
ChildResult run_child(const std::string& path, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {});

}  // namespace marrowvale_harness::testing
