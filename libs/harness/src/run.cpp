// SPDX-License-Identifier: MIT
#include "output.hpp"
#include "report.hpp"

#include <marrowvale_harness/command_line.hpp>
#include <marrowvale_harness/harness.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace marrowvale_harness {
namespace {

using detail::CaseResult;
using detail::Outcome;
using detail::Stream;

void print(std::string_view text) { detail::write_direct(Stream::Out, text); }

// A reader that goes away early (a pager quit, a closed pipe) must show as a failed write that
// the run reports, not end the process by a signal before it can say so. Ignored while run()
// runs, so a case's own writes to such a reader fail the same way.
class SigpipeIgnored {
public:
    SigpipeIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        restore_ = ::sigaction(SIGPIPE, &ignore, &previous_) == 0;
    }
    ~SigpipeIgnored() {
        if (restore_) ::sigaction(SIGPIPE, &previous_, nullptr);
    }
    SigpipeIgnored(const SigpipeIgnored&) = delete;
    SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

private:
    struct sigaction previous_ {};
    bool restore_ = false;
};

// Output the harness could not write fails the run, whatever its cases did. Each loss is told on
// the other stream while that one still works; stderr_loss_told when the final report told it.
int settle(int status, bool stderr_loss_told = false) {
    if (const int error = detail::lost_output(Stream::Err); error != 0 && !stderr_loss_told) {
        print(detail::output_lost_line(detail::stream_name(Stream::Err), error));
    }
    const int out_error = detail::lost_output(Stream::Out);
    if (out_error != 0) {
        // Nothing is left to tell when this fails too.
        detail::write_locked(Stream::Err,
                             detail::output_lost_line(detail::stream_name(Stream::Out), out_error));
    }
    const bool lost = out_error != 0 || detail::lost_output(Stream::Err) != 0;
    return lost && status == exit_success ? exit_failed : status;
}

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
    for (const Stream stream : {Stream::Out, Stream::Err}) {
        const int error = output.lost(stream);
        if (error == 0) continue;
        const std::string lost = detail::case_output_lost(detail::stream_name(stream), error);
        if (result.outcome == Outcome::Failed) {
            result.message += "\n" + lost;
        } else {
            result.outcome = Outcome::Failed;
            result.message = detail::message_in_case(lost, test.declared_at);
        }
    }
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
    const SigpipeIgnored sigpipe_ignored;
    // Text a program wrote through stdio before the run must come before ours.
    std::fflush(nullptr);

    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const auto options = parse_command_line(arguments);
    if (!options) {
        print("error: " + options.error().message + "\nRun '" + program_name(argc, argv) +
              " --help' for usage.\n");
        return settle(exit_usage);
    }
    if (options->help) {
        print(usage_text(program_name(argc, argv)));
        return settle(exit_success);
    }

    std::vector<const TestCase*> selected;
    for (const TestCase& test : cases) {
        if (is_selected(test.name, *options)) selected.push_back(&test);
    }

    if (options->list) {
        std::vector<std::string_view> names;
        for (const TestCase* test : selected) names.push_back(test->name);
        print(detail::list_text(names));
        return settle(exit_success);
    }

    const std::size_t threads = options->test_threads.value_or(
        std::max<std::size_t>(1, std::thread::hardware_concurrency()));
    print(detail::running_line(selected.size()));
    const std::vector<CaseResult> results = run_cases(selected, threads, !options->nocapture);
    // Known before the totals, so that they say the run failed; a loss of standard output can
    // only be told after them, on standard error.
    std::vector<std::string> run_errors;
    if (const int error = detail::lost_output(Stream::Err); error != 0) {
        run_errors.push_back(detail::output_lost_line(detail::stream_name(Stream::Err), error));
    }
    print(detail::final_report(results, cases.size() - selected.size(), run_errors));

    const bool any_failed = std::ranges::any_of(
        results, [](const CaseResult& result) { return result.outcome == Outcome::Failed; });
    return settle(any_failed ? exit_failed : exit_success, !run_errors.empty());
}

}  // namespace marrowvale_harness
