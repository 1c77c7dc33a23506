// SPDX-License-Identifier: MIT
#include "output.hpp"

#include <marrowvale_harness/harness.hpp>

#include <atomic>
#include <cerrno>
#include <mutex>

#include <poll.h>
#include <unistd.h>

namespace marrowvale_harness {
namespace detail {
namespace {

// Held text without capture goes out once it passes this size, so that a long report costs one
// system call per 64 KiB rather than one per line.
constexpr std::size_t flush_threshold = std::size_t{64} * 1024;

// One pointer per thread, so that cases running at once on several threads keep their output
// apart. It is null outside a case, which sends text to write_direct().
thread_local CaseOutput* running_case = nullptr;

// The errno of the first failed write_direct() for each stream, 0 until then. Atomic because
// threads may fail at the same time.
std::atomic<int> out_lost{0};
std::atomic<int> err_lost{0};

// A local static is built on first use, so the lock is ready even for a write made during static
// initialization.
std::mutex& output_mutex() {
    static std::mutex mutex;
    return mutex;
}

int descriptor(Stream stream) { return stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO; }

std::atomic<int>& lost_record(Stream stream) { return stream == Stream::Out ? out_lost : err_lost; }

// Keeps the first error only: later ones are mostly its consequences.
void keep_first(int& kept, int error) {
    if (kept == 0) kept = error;
}

}  // namespace

std::string_view stream_name(Stream stream) {
    return stream == Stream::Out ? "standard output" : "standard error";
}

int write_locked(Stream stream, std::string_view bytes) {
    const std::lock_guard lock(output_mutex());
    // Each pass sends what the last one left: if 4 of 10 bytes were taken, the next pass offers
    // the remaining 6.
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor(stream), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor someone made non-blocking: wait until it takes more.
            pollfd writable{descriptor(stream), POLLOUT, 0};
            // Any poll() result leads to another write, which reports the real error if the
            // descriptor is broken. When poll() itself fails other than by EINTR, its errno is the
            // one returned below.
            if (::poll(&writable, 1, -1) >= 0 || errno == EINTR) continue;
        }
        if (written < 0) return errno;
        if (written == 0) return EIO;  // no progress, and none to expect from repeating
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

void write_direct(Stream stream, std::string_view bytes) {
    if (const int error = write_locked(stream, bytes); error != 0) {
        int none = 0;
        // Stores the error only while the record is still 0, so a later failure cannot replace the
        // first.
        lost_record(stream).compare_exchange_strong(none, error);
    }
}

int lost_output(Stream stream) { return lost_record(stream).load(); }

void CaseOutput::write_held(Stream stream, std::string_view bytes) {
    if (const int error = write_locked(stream, bytes); error != 0) {
        // Kept in the case and not in the run's record, so that the loss counts against the case
        // that wrote the text.
        keep_first(stream == Stream::Out ? out_lost_ : err_lost_, error);
    }
}

void CaseOutput::write(Stream stream, std::string_view text) {
    std::string& held = captured(stream);
    held.append(text);
    if (capture_ || held.size() < flush_threshold) return;
    const std::size_t last_newline = held.rfind('\n');
    // A line longer than the threshold stays held and keeps growing until its newline or finish()
    // comes.
    if (last_newline == std::string::npos) return;
    // Only whole lines leave, so that cases on other threads cannot break into one: held text
    // ending in "ab\ncd" goes out through "ab\n" and keeps "cd".
    write_held(stream, std::string_view(held).substr(0, last_newline + 1));
    held.erase(0, last_newline + 1);
}

void CaseOutput::finish() {
    if (capture_) return;
    for (const Stream stream : {Stream::Out, Stream::Err}) {
        std::string& held = captured(stream);
        if (!held.empty()) write_held(stream, held);
        held.clear();
    }
}

// The replaced pointer is put back on destruction, so instances may nest, but they must end in
// reverse order on the thread that made them.
RunningCase::RunningCase(CaseOutput& output) : previous_(running_case) { running_case = &output; }

RunningCase::~RunningCase() { running_case = previous_; }

}  // namespace detail

void write_out(std::string_view text) {
    if (detail::running_case) {
        detail::running_case->write(detail::Stream::Out, text);
    } else {
        detail::write_direct(detail::Stream::Out, text);
    }
}

void write_err(std::string_view text) {
    if (detail::running_case) {
        detail::running_case->write(detail::Stream::Err, text);
    } else {
        detail::write_direct(detail::Stream::Err, text);
    }
}

}  // namespace marrowvale_harness
