#include "output.hpp"
#include "report.hpp"

#include <marrowvale_harness/command_line.hpp>
#include <marrowvale_harness/harness.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace marrowvale_harness {
namespace {

using detail::CaseResult;
using detail::Outcome;
using detail::Stream;

void print(std::string_view text) { detail::write_locked(STDOUT_FILENO, text); }

std::string program_name(int argc, char** argv) {
    if (argc < 1 || argv[0] == nullptr) return "test";
    const std::string_view path = argv[0];
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

CaseResult run_case(const TestCase& test, bool capture) {
    CaseResult result{.name = test.name};
    if (test.ignored) {
        result.outcome = Outcome::Ignored;
        return result;
    }
    detail::CaseOutput output(capture);
    {
        const detail::RunningCase running(output);
        try {
            if (test.entry == nullptr) {
                result.outcome = Outcome::Failed;
                result.message =
                    detail::message_in_case("the case has no entry function", test.declared_at);
            } else {
                test.entry();
            }
        } catch (const TestFailure& failure) {
            result.outcome = Outcome::Failed;
            result.message = detail::message_at(failure.message, failure.where);
        } catch (const std::exception& error) {
            result.outcome = Outcome::Failed;
            result.message = detail::message_in_case("exception: " + std::string(error.what()),
                                                     test.declared_at);
        } catch (...) {
            result.outcome = Outcome::Failed;
            result.message = detail::message_in_case("unknown exception", test.declared_at);
        }
    }
    output.finish();
    if (result.outcome == Outcome::Failed && capture) {
        result.out = std::move(output.captured(Stream::Out));
        result.err = std::move(output.captured(Stream::Err));
    }
    return result;
}

// Runs the cases on the calling thread and up to threads - 1 more, each taking the next case not
// yet taken; a result line goes out as each case ends.
std::vector<CaseResult> run_cases(const std::vector<const TestCase*>& selected, std::size_t threads,
                                  bool capture) {
    std::vector<CaseResult> results(selected.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < selected.size(); i = next++) {
            results[i] = run_case(*selected[i], capture);
            print(detail::result_line(results[i]));
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min(threads, selected.size());
    for (std::size_t i = 1; i < wanted; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads only make the run slower
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    return results;
}

}  // namespace

int run(std::span<const TestCase> cases, int argc, char** argv) {
    // Text a program wrote through stdio before the run must come before ours.
    std::fflush(nullptr);

    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const auto options = parse_command_line(arguments);
    if (!options) {
        print("error: " + options.error().message + "\nRun '" + program_name(argc, argv) +
              " --help' for usage.\n");
        return exit_usage;
    }
    if (options->help) {
        print(usage_text(program_name(argc, argv)));
        return exit_success;
    }

    std::vector<const TestCase*> selected;
    for (const TestCase& test : cases) {
        if (is_selected(test.name, *options)) selected.push_back(&test);
    }

    if (options->list) {
        std::vector<std::string_view> names;
        for (const TestCase* test : selected) names.push_back(test->name);
        print(detail::list_text(names));
        return exit_success;
    }

    const std::size_t threads = options->test_threads.value_or(
        std::max<std::size_t>(1, std::thread::hardware_concurrency()));
    print(detail::running_line(selected.size()));
    const std::vector<CaseResult> results = run_cases(selected, threads, !options->nocapture);
    print(detail::final_report(results, cases.size() - selected.size()));

    const bool any_failed = std::ranges::any_of(
        results, [](const CaseResult& result) { return result.outcome == Outcome::Failed; });
    return any_failed ? exit_failed : exit_success;
}

}  // namespace marrowvale_harness
