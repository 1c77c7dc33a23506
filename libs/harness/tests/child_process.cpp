/*
 * Starts a program with posix_spawn, collects what it writes to its two output streams through a
 * pair of pipes, then reaps it and turns its wait status into one number. The order matters: the
 * pipes exist before the spawn, the parent's write ends are closed after it, both pipes are read
 * to their end, and waitpid comes last, because a child blocked on a full pipe would never exit.
 * Failures of pipe2, posix_spawn, poll, read and waitpid surface as std::system_error.
 */
#include "child_process.hpp"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marrowvale_harness::testing {
namespace {

// The default argument is evaluated at each call, so it picks up the errno of the call that just
// failed. posix_spawn returns its error instead of setting errno, so that caller passes the number
// itself.
[[noreturn]] void throw_errno(const char* what, int error = errno) {
    throw std::system_error(error, std::generic_category(), what);
}

class Pipe {
public:
    Pipe() {
        int ends[2];
        // With O_CLOEXEC the pipe's own descriptors close when the child execs; the copies that
        // dup2 places on 1 and 2 lack the flag and stay open.
        if (::pipe2(ends, O_CLOEXEC) != 0) throw_errno("pipe2");
        read_end_ = ends[0];
        write_end_ = ends[1];
    }
    ~Pipe() {
        close(read_end_);
        close(write_end_);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int read_end() const { return read_end_; }
    int write_end() const { return write_end_; }
    void close_read() { close(read_end_); }
    void close_write() { close(write_end_); }

private:
    // Leaves -1 behind, so an early close followed by the destructor closes the descriptor once.
    // read_both also takes -1 to mean that a pipe is finished.
    static void close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    int read_end_ = -1;
    int write_end_ = -1;
};

class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Drains both pipes as data arrives: a child blocked on a full stderr pipe while we wait on
// stdout would never finish.
void read_both(Pipe& out_pipe, std::string& out, Pipe& err_pipe, std::string& err) {
    char buffer[65536];
    while (out_pipe.read_end() >= 0 || err_pipe.read_end() >= 0) {
        // poll ignores a negative descriptor and sets its revents to 0, so a finished pipe drops
        // out while the other is still read.
        pollfd fds[2] = {{out_pipe.read_end(), POLLIN, 0}, {err_pipe.read_end(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw_errno("poll");
        }
        for (int i = 0; i < 2; ++i) {
            // Accepts whatever event is set, not just POLLIN: a writer that is gone can show up as
            // POLLHUP alone, and the read below then returns 0 and closes the pipe.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            Pipe& pipe = i == 0 ? out_pipe : err_pipe;
            const ssize_t got = ::read(pipe.read_end(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw_errno("read");
            if (got == 0) {
                pipe.close_read();
            } else {
                (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
}

// The pointers borrow the strings' own buffers, so `texts` must outlive the result and stay
// unchanged. The closing nullptr is how posix_spawn finds the end of the list.
std::vector<char*> null_terminated(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildResult run_child(const std::string& path, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment) {
    std::vector<std::string> argv_texts{path};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = null_terminated(argv_texts);
    std::vector<char*> envp = null_terminated(environment);

    Pipe out_pipe;
    Pipe err_pipe;
    pid_t pid = 0;
    {
        FileActions actions;
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(actions.get(), out_pipe.write_end(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(actions.get(), err_pipe.write_end(), STDERR_FILENO);
        const int spawn_error =
            ::posix_spawn(&pid, path.c_str(), actions.get(), nullptr, argv.data(), envp.data());
        if (spawn_error != 0) throw_errno("posix_spawn", spawn_error);
    }
    // Our copies of the write ends must go, or the reads below never see the end of the data.
    out_pipe.close_write();
    err_pipe.close_write();

    ChildResult result;
    read_both(out_pipe, result.out, err_pipe, result.err);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw_errno("waitpid");
    }
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    // A child ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) result.exit_status = 128 + WTERMSIG(status);
    return result;
}

}  // namespace marrowvale_harness::testing
