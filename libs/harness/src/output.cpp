#include "output.hpp"

#include <marrowvale_harness/harness.hpp>

#include <cerrno>
#include <mutex>

#include <unistd.h>

namespace marrowvale_harness {
namespace detail {
namespace {

// Held text without capture goes out once it passes this size, so that a long report costs one
// system call per 64 KiB rather than one per line.
constexpr std::size_t flush_threshold = 64 * 1024;

thread_local CaseOutput* running_case = nullptr;

std::mutex& output_mutex() {
    static std::mutex mutex;
    return mutex;
}

int descriptor(Stream stream) { return stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO; }

}  // namespace

void write_locked(int fd, std::string_view bytes) {
    const std::lock_guard lock(output_mutex());
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void CaseOutput::write(Stream stream, std::string_view text) {
    std::string& held = captured(stream);
    held.append(text);
    if (capture_ || held.size() < flush_threshold) return;
    const std::size_t last_newline = held.rfind('\n');
    if (last_newline == std::string::npos) return;
    write_locked(descriptor(stream), std::string_view(held).substr(0, last_newline + 1));
    held.erase(0, last_newline + 1);
}

void CaseOutput::finish() {
    if (capture_) return;
    for (const Stream stream : {Stream::Out, Stream::Err}) {
        std::string& held = captured(stream);
        if (!held.empty()) write_locked(descriptor(stream), held);
        held.clear();
    }
}

RunningCase::RunningCase(CaseOutput& output) : previous_(running_case) { running_case = &output; }

RunningCase::~RunningCase() { running_case = previous_; }

}  // namespace detail

void write_out(std::string_view text) {
    if (detail::running_case) {
        detail::running_case->write(detail::Stream::Out, text);
    } else {
        detail::write_locked(STDOUT_FILENO, text);
    }
}

void write_err(std::string_view text) {
    if (detail::running_case) {
        detail::running_case->write(detail::Stream::Err, text);
    } else {
        detail::write_locked(STDERR_FILENO, text);
    }
}

}  // namespace marrowvale_harness
