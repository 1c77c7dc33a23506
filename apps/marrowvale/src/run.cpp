// SPDX-License-Identifier: MIT
#include <marrowvale_tool/run.hpp>

#include <marrowvale_tool/context.hpp>

#include "archive_search.hpp"
#include "display.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace marrowvale_tool {

namespace {

// A standard descriptor the program was started without is opened read-only on /dev/null: every
// write to it then fails, as it would have, and no file the program opens can take its number.
void hold_standard_descriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// The exit status once standard output is closed: a full device or any other failed write is an
// error; a reader that went away ends the program quietly, but never as a success.
int finish_output(StandardOutput& out, Console& console, int status) {
    const int error = out.finish();
    if (error == 0) return status;
    if (error != EPIPE) {
        console.error_line(fmt::format("marrowvale: standard output: {}", system_message(error)));
    }
    return EXIT_FAILED;
}

}  // namespace

int run(std::span<const char* const> arguments) {
    hold_standard_descriptors();
    // A closed pipe shows as EPIPE from write, which ends the program quietly.
    std::signal(SIGPIPE, SIG_IGN);

    Console console;
    StandardOutput out(console);
    ParsedCommandLine parsed = parse_command_line(arguments);
    if (const auto* stop = std::get_if<PrintAndStop>(&parsed)) {
        out.write(stop->text);
        return finish_output(out, console, EXIT_OK);
    }
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        console.error_line(fmt::format("marrowvale: {}", usage->message));
        console.error_line(usage->help_line);
        return EXIT_USAGE;
    }
    const Invocation& invocation = std::get<Invocation>(parsed);

    auto archive =
        find_archive(invocation.global.archive,
                     invocation.global.archive_is_operand ? "the first operand" : "--archive");
    if (!archive) {
        const LocationError& error = archive.error();
        console.error_line(
            error.path ? fmt::format("marrowvale: {}: {}", display_path(*error.path), error.message)
                       : fmt::format("marrowvale: {}", error.message));
        return finish_output(out, console, EXIT_FAILED);
    }
    const Context context{archive->path, invocation.global, out, console, archive->file};
    return finish_output(out, console, invocation.run(context));
}

}  // namespace marrowvale_tool
