#include "tool_runner.hpp"

#include <marrowvale_harness_testing/child_process.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <system_error>

#ifndef MARROWVALE_TOOL_PATH
#error "MARROWVALE_TOOL_PATH must name the built program"
#endif

namespace marrowvale_tool_test {

namespace {

[[noreturn]] void throw_errno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

std::vector<char*> null_terminated(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads both descriptors until each reaches its end (a terminal's master reports EIO once the
// last holder of its other side has gone). -1 stands for a descriptor not read.
void read_until_closed(int out_fd, std::string& out, int err_fd, std::string& err) {
    char buffer[65536];
    int fds[2] = {out_fd, err_fd};
    std::string* texts[2] = {&out, &err};
    while (fds[0] >= 0 || fds[1] >= 0) {
        pollfd polled[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (::poll(polled, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw_errno("poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0 || polled[i].revents == 0) continue;
            const ssize_t got = ::read(fds[i], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ::close(fds[i]);
                fds[i] = -1;
            } else {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
}

}  // namespace

ToolRun run_tool(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment) {
    const auto child =
        marrowvale_harness::testing::run_child(MARROWVALE_TOOL_PATH, arguments, environment);
    return {child.exit_status, child.out, child.err};
}

ToolRun run_tool_with(const SpawnOptions& options, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
    std::vector<std::string> argv_texts{MARROWVALE_TOOL_PATH};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = environment;
    std::vector<char*> argv = null_terminated(argv_texts);
    std::vector<char*> envp = null_terminated(env_texts);

    int err_pipe[2];
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw_errno("pipe2");
    // Where standard output goes in the child, and what the parent reads.
    int child_out = -1;
    int parent_reads = -1;
    std::string terminal_name;
    switch (options.stdout_kind) {
        case StdoutKind::Pipe: {
            int out_pipe[2];
            if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw_errno("pipe2");
            parent_reads = out_pipe[0];
            child_out = out_pipe[1];
            break;
        }
        case StdoutKind::Path:
            child_out = ::open(options.stdout_path.c_str(), O_WRONLY | O_CLOEXEC);
            if (child_out < 0) throw_errno("open stdout path");
            break;
        case StdoutKind::ClosedPipe: {
            int out_pipe[2];
            if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw_errno("pipe2");
            ::close(out_pipe[0]);
            child_out = out_pipe[1];
            break;
        }
        case StdoutKind::Closed:
            break;
        case StdoutKind::Terminal: {
            parent_reads = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (parent_reads < 0 || ::grantpt(parent_reads) != 0 || ::unlockpt(parent_reads) != 0) {
                throw_errno("posix_openpt");
            }
            terminal_name = ::ptsname(parent_reads);
            break;
        }
    }

    const pid_t pid = ::fork();
    if (pid < 0) throw_errno("fork");
    if (pid == 0) {
        // Only calls that are safe between fork and exec from here on.
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        if (options.stdout_kind == StdoutKind::Terminal) {
            ::setsid();
            const int terminal = ::open(terminal_name.c_str(), O_RDWR);
            if (terminal < 0) ::_exit(126);
            ::dup2(terminal, STDOUT_FILENO);
            ::dup2(terminal, STDERR_FILENO);
        } else {
            if (child_out >= 0) {
                ::dup2(child_out, STDOUT_FILENO);
            } else {
                ::close(STDOUT_FILENO);
            }
            ::dup2(err_pipe[1], STDERR_FILENO);
        }
        if (options.file_size_limit) {
            const rlimit limit{*options.file_size_limit, *options.file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        }
        if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }

    ::close(err_pipe[1]);
    if (child_out >= 0) ::close(child_out);
    ToolRun result;
    if (options.stdout_kind == StdoutKind::Terminal) {
        ::close(err_pipe[0]);
        read_until_closed(parent_reads, result.out, -1, result.err);
    } else {
        read_until_closed(parent_reads, result.out, err_pipe[0], result.err);
    }
    result.exit_status = marrowvale_harness::testing::wait_for_exit(pid);
    return result;
}

std::string rendered_screen(const std::string& transcript) {
    std::string screen;
    std::string line;
    std::size_t column = 0;
    auto put = [&](char c) {
        if (column < line.size()) {
            line[column] = c;
        } else {
            line.push_back(c);
        }
        ++column;
    };
    constexpr std::string_view ERASE_TO_END = "\x1b[K";
    for (std::size_t i = 0; i < transcript.size(); ++i) {
        const char c = transcript[i];
        if (std::string_view(transcript).substr(i).starts_with(ERASE_TO_END)) {
            line.resize(std::min(line.size(), column));
            i += ERASE_TO_END.size() - 1;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            screen += line;
            screen += '\n';
            line.clear();
            column = 0;
        } else {
            put(c);
        }
    }
    screen += line;
    return screen;
}

}  // namespace marrowvale_tool_test
