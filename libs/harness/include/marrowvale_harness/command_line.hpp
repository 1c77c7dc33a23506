// SPDX-License-Identifier: MIT
#pragma once

// The harness's command line: which cases to run and how. run() reads it; it is public so that
// the parsing and the selection can be checked on their own.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marrowvale_harness {

struct Options {
    std::vector<std::string> filters{};  // run cases whose name contains any; all when empty
    std::vector<std::string> skips{};    // never run cases whose name contains any
    bool exact = false;                  // filters and skips match whole names only
    bool list = false;
    bool nocapture = false;
    bool help = false;
    std::optional<std::size_t> test_threads{};  // unset: one per core

    bool operator==(const Options&) const = default;
};

struct UsageError {
    std::string message;
};

// The arguments after the program name. "--name value" and "--name=value" are alike; after "--"
// every argument is a filter, even one that starts with '-'.
std::expected<Options, UsageError> parse_command_line(std::span<const std::string_view> arguments);

bool is_selected(std::string_view name, const Options& options);

std::string usage_text(std::string_view program);

// Exit statuses of run().
inline constexpr int exit_success = 0;
inline constexpr int exit_failed = 1;
inline constexpr int exit_usage = 2;

}  // namespace marrowvale_harness
