// SPDX-License-Identifier: MIT
#include <marrowvale_testing/child_process.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marrowvale_testing {
namespace {

[[noreturn]] void throw_errno(const char* what, int error = errno) {
    throw std::system_error(error, std::generic_category(), what);
}

// One open descriptor, closed when dropped.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }

    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read_end;
    Fd write_end;
};

Pipe make_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw_errno("pipe2");
    return {Fd(ends[0]), Fd(ends[1])};
}

// A pseudo-terminal: the side we read, and the side the child gets as its controlling terminal.
struct Terminal {
    Fd ours;
    Fd childs;
};

Terminal make_terminal() {
    Fd ours(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (ours.get() < 0 || ::grantpt(ours.get()) != 0 || ::unlockpt(ours.get()) != 0) {
        throw_errno("posix_openpt");
    }
    char name[128];
    if (const int error = ::ptsname_r(ours.get(), name, sizeof name); error != 0) {
        throw_errno("ptsname_r", error);
    }
    Fd childs(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (childs.get() < 0) throw_errno("open terminal");
    return {std::move(ours), std::move(childs)};
}

// Where one of the child's streams goes: a descriptor it gets in the stream's place (none: the
// stream is closed), and the descriptor we read it from, when we do.
struct Stream {
    Fd for_child;
    Fd for_us;
};

// Opened before the fork, so that the child only has to put descriptors in place.
Stream plan_stream(ChildOutput output, const Terminal* terminal) {
    switch (output) {
        case ChildOutput::Captured: {
            Pipe pipe = make_pipe();
            return {std::move(pipe.write_end), std::move(pipe.read_end)};
        }
        case ChildOutput::CapturedNonBlocking: {
            Pipe pipe = make_pipe();
            // The status flags belong to the write end's open file, which the child shares.
            if (::fcntl(pipe.write_end.get(), F_SETPIPE_SZ, 4096) < 0) throw_errno("F_SETPIPE_SZ");
            if (::fcntl(pipe.write_end.get(), F_SETFL, O_NONBLOCK) < 0) throw_errno("F_SETFL");
            return {std::move(pipe.write_end), std::move(pipe.read_end)};
        }
        case ChildOutput::Closed:
            return {};
        case ChildOutput::FullDevice: {
            Fd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
            if (full.get() < 0) throw_errno("open /dev/full");
            return {std::move(full), Fd()};
        }
        case ChildOutput::ReaderGone: {
            Pipe pipe = make_pipe();
            return {std::move(pipe.write_end), Fd()};  // the reading end closes here
        }
        case ChildOutput::Terminal: {
            // Read once for both streams, through the terminal itself.
            Fd side(::fcntl(terminal->childs.get(), F_DUPFD_CLOEXEC, 3));
            if (side.get() < 0) throw_errno("F_DUPFD_CLOEXEC");
            return {std::move(side), Fd()};
        }
    }
    std::abort();
}

// What the parent does to the child while it reads its output: a signal once the output holds a
// text, SIGKILL once it has run too long.
class ChildWatch {
public:
    ChildWatch(pid_t pid, const ChildOptions& options)
        : pid_(pid),
          signal_(options.signal_on_output),
          deadline_(options.kill_after
                        ? std::optional(std::chrono::steady_clock::now() + *options.kill_after)
                        : std::nullopt) {}

    // How long poll may wait, in milliseconds: until the deadline, or for ever.
    int poll_timeout() const {
        if (!deadline_) return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            *deadline_ - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }

    void output_grew(const std::string& text) {
        if (!signal_ || text.find(signal_->after) == std::string::npos) return;
        ::kill(pid_, signal_->signal);
        signal_.reset();
    }

    void check_deadline() {
        if (!deadline_ || std::chrono::steady_clock::now() < *deadline_) return;
        ::kill(pid_, SIGKILL);
        deadline_.reset();
    }

private:
    pid_t pid_;
    std::optional<SignalOnOutput> signal_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// Reads every descriptor until it reaches its end: a pipe's end of data, or a terminal's hang-up
// once the last holder of its other side has gone (EIO). Draining all as data arrives keeps a
// child blocked on one full pipe from never finishing while we wait on another.
void read_all(std::vector<std::pair<Fd, std::string*>>& sources, ChildWatch& watch) {
    char buffer[65536];
    std::size_t open = sources.size();
    while (open > 0) {
        std::vector<pollfd> polled;
        for (const auto& [fd, text] : sources) polled.push_back({fd.get(), POLLIN, 0});
        const int ready = ::poll(polled.data(), polled.size(), watch.poll_timeout());
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw_errno("poll");
        }
        watch.check_deadline();
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (polled[i].fd < 0 || polled[i].revents == 0) continue;
            const ssize_t got = ::read(sources[i].first.get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno != EIO) throw_errno("read");
            if (got <= 0) {
                sources[i].first.reset();
                --open;
            } else {
                sources[i].second->append(buffer, static_cast<std::size_t>(got));
                watch.output_grew(*sources[i].second);
            }
        }
    }
}

std::vector<char*> null_terminated(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// In the child between fork and exec: only system calls from here on. A failure goes to the parent
// as its errno through `report`, which the exec closes when it succeeds.
[[noreturn]] void become_child(const ChildOptions& options, int in, const Stream& out,
                               const Stream& err, const Terminal* terminal, int report,
                               const char* path, char* const* argv, char* const* envp) {
    auto fail = [report]() {
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
        ::_exit(127);
    };
    // What the child does with SIGPIPE is its own doing, whatever we do with it.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    if (::sigaction(SIGPIPE, &default_action, nullptr) != 0) fail();
    if (terminal) {
        if (::setsid() < 0 || ::ioctl(terminal->childs.get(), TIOCSCTTY, 0) != 0) fail();
    }
    if (::dup2(in, STDIN_FILENO) < 0) fail();
    const std::pair<const Stream*, int> streams[] = {{&out, STDOUT_FILENO}, {&err, STDERR_FILENO}};
    for (const auto& [stream, fd] : streams) {
        if (stream->for_child.get() < 0) {
            ::close(fd);
        } else if (::dup2(stream->for_child.get(), fd) < 0) {
            fail();
        }
    }
    if (options.file_size_limit) {
        const rlimit limit{*options.file_size_limit, *options.file_size_limit};
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::sigaction(SIGXFSZ, &ignore, nullptr) != 0) {
            fail();
        }
    }
    const std::pair<const std::optional<std::uint64_t>*, int> limits[] = {
        {&options.address_space_limit, RLIMIT_AS}, {&options.stack_limit, RLIMIT_STACK}};
    for (const auto& [value, resource] : limits) {
        if (!*value) continue;
        const rlimit limit{**value, **value};
        if (::setrlimit(resource, &limit) != 0) fail();
    }
    if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
        fail();
    }
    ::execve(path, argv, envp);
    fail();
    ::_exit(127);
}

}  // namespace

ChildResult run_child(const std::string& path, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const ChildOptions& options) {
    std::vector<std::string> argv_texts{path};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = null_terminated(argv_texts);
    const std::vector<char*> envp = null_terminated(environment);

    const bool on_terminal =
        options.out == ChildOutput::Terminal || options.err == ChildOutput::Terminal;
    std::optional<Terminal> terminal;
    if (on_terminal) terminal = make_terminal();
    const Terminal* childs_terminal = terminal ? &*terminal : nullptr;

    const Fd in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw_errno("open /dev/null");
    Stream out = plan_stream(options.out, childs_terminal);
    Stream err = plan_stream(options.err, childs_terminal);
    Pipe report = make_pipe();

    const pid_t pid = ::fork();
    if (pid < 0) throw_errno("fork");
    if (pid == 0) {
        become_child(options, in.get(), out, err, childs_terminal, report.write_end.get(),
                     path.c_str(), argv.data(), envp.data());
    }
    // Our copies of what the child writes to must go, or the reads below never see the end.
    out.for_child.reset();
    err.for_child.reset();
    report.write_end.reset();
    if (terminal) terminal->childs.reset();

    int start_error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report.read_end.get(), &start_error, sizeof start_error);
    } while (got < 0 && errno == EINTR);
    if (got == sizeof start_error) {
        wait_for_exit(pid);
        throw_errno("cannot start the child", start_error);
    }

    ChildResult result;
    std::vector<std::pair<Fd, std::string*>> sources;
    if (out.for_us.get() >= 0) sources.emplace_back(std::move(out.for_us), &result.out);
    if (err.for_us.get() >= 0) sources.emplace_back(std::move(err.for_us), &result.err);
    if (terminal) {
        sources.emplace_back(std::move(terminal->ours),
                             options.out == ChildOutput::Terminal ? &result.out : &result.err);
    }
    ChildWatch watch(pid, options);
    read_all(sources, watch);
    result.exit_status = wait_for_exit(pid);
    return result;
}

int wait_for_exit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw_errno("waitpid");
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace marrowvale_testing
