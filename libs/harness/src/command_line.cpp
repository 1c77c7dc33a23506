// SPDX-License-Identifier: MIT
#include <marrowvale_harness/command_line.hpp>

#include <marrowvale_common/try.hpp>

#include <algorithm>
#include <charconv>

namespace marrowvale_harness {
namespace {

// Returning std::unexpected lets the same helper serve functions whose expected value types
// differ, here Options and std::size_t.
std::unexpected<UsageError> usage_error(std::string message) {
    return std::unexpected(UsageError{std::move(message)});
}

std::expected<std::size_t, UsageError> parse_thread_count(std::string_view text) {
    std::size_t count = 0;
    const char* const end = text.data() + text.size();
    // from_chars skips no spaces and takes no sign for an unsigned type, and it reports overflow
    // as an error. It stops at the first character that is not a digit, so "4x" is caught by stop
    // != end.
    const auto [stop, error] = std::from_chars(text.data(), end, count);
    if (text.empty() || error != std::errc{} || stop != end || count == 0) {
        return usage_error("--test-threads takes a whole number of at least 1, got '" +
                           std::string(text) + "'");
    }
    return count;
}

bool matches(std::string_view name, std::string_view pattern, bool exact) {
    // An empty pattern is found in every name, so unless exact is set an empty --skip value leaves
    // nothing to run.
    return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& patterns, bool exact) {
    // False for an empty list: right for skips, but is_selected has to treat empty filters on its
    // own.
    return std::ranges::any_of(patterns, [&](const std::string& pattern) {
        return matches(name, pattern, exact);
    });
}

}  // namespace

// Reads from left to right and returns at the first error. Options and filters may be mixed, and
// --exact works from any position because matching happens later, in is_selected.
std::expected<Options, UsageError> parse_command_line(std::span<const std::string_view> arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Has to be tested before the options, or "--" would be refused as an unknown one.
        if (argument == "--") {
            for (++i; i < arguments.size(); ++i) options.filters.emplace_back(arguments[i]);
            break;
        }
        // A lone "-" counts as a filter, and so does an empty argument.
        if (!argument.starts_with('-') || argument == "-") {
            options.filters.emplace_back(argument);
            continue;
        }

        // Splits at the first '=' only, so "--skip=a=b" has the value "a=b". Without one, substr
        // up to npos gives the whole argument.
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool has_inline_value = equals != std::string_view::npos;

        if (name == "--skip" || name == "--test-threads") {
            std::string_view value;
            if (has_inline_value) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // Takes the next argument whatever it looks like: "--skip --list" skips names
                // containing "--list". Advancing i keeps the loop from reading it again.
                value = arguments[++i];
            } else {
                return usage_error("option '" + std::string(name) + "' requires a value");
            }
            if (name == "--skip") {
                options.skips.emplace_back(value);
            } else {
                MARROWVALE_TRY(count, parse_thread_count(value));
                // When the option is repeated, the last value wins, while --skip values add up.
                options.test_threads = *count;
            }
            continue;
        }

        // Gives a clearer message than "unknown option"; even "--list=" with nothing after the
        // sign is refused.
        if (has_inline_value && (name == "--exact" || name == "--list" || name == "--nocapture" ||
                                 name == "--help")) {
            return usage_error("option '" + std::string(name) + "' takes no value");
        }
        if (argument == "--exact") {
            options.exact = true;
        } else if (argument == "--list") {
            options.list = true;
        } else if (argument == "--nocapture") {
            options.nocapture = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else {
            return usage_error("unknown option '" + std::string(argument) + "'");
        }
    }
    return options;
}

bool is_selected(std::string_view name, const Options& options) {
    const bool wanted =
        options.filters.empty() || matches_any(name, options.filters, options.exact);
    // A skip beats a filter: with filter "a::" and skip "a::b", the case "a::b::c" does not run.
    return wanted && !matches_any(name, options.skips, options.exact);
}

std::string usage_text(std::string_view program) {
    // Plain text tied to nothing in the code: a change to the options, their defaults or the exit_
    // constants must be repeated here by hand.
    return "Usage: " + std::string(program) + R"( [OPTIONS] [FILTER...]

Runs the test cases whose names contain any FILTER, or every case when no FILTER is given.

Options:
      --exact           select only cases whose name equals a FILTER (applies to --skip too)
      --skip FILTER     do not run cases whose name contains FILTER (may be repeated)
      --list            list the selected cases instead of running them
      --nocapture       let cases write straight to standard output and standard error
      --test-threads N  run up to N cases at the same time (default: one per core;
                        1 runs them one after another in order)
  -h, --help            show this help
      --                take every following argument as a FILTER

Exit status: 0 when no selected case failed, 1 when any did or output could not be written,
2 on a usage error.
)";
}

}  // namespace marrowvale_harness
