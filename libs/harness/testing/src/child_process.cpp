#include <marrowvale_harness_testing/child_process.hpp>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marrowvale_harness::testing {
namespace {

[[noreturn]] void throw_errno(const char* what, int error = errno) {
    throw std::system_error(error, std::generic_category(), what);
}

class Pipe {
public:
    Pipe() {
        int ends[2];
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

// The child starts with SIGPIPE's default action even when we ignore it (an ignored signal stays
// ignored across exec), so that what it does with the signal is its own doing.
class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// Drains both pipes as data arrives: a child blocked on a full stderr pipe while we wait on
// stdout would never finish.
void read_both(Pipe& out_pipe, std::string& out, Pipe& err_pipe, std::string& err) {
    char buffer[65536];
    while (out_pipe.read_end() >= 0 || err_pipe.read_end() >= 0) {
        pollfd fds[2] = {{out_pipe.read_end(), POLLIN, 0}, {err_pipe.read_end(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw_errno("poll");
        }
        for (int i = 0; i < 2; ++i) {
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

// Sets up where the child's descriptor fd goes. The pipe is ours to read only when the stream is
// captured; otherwise its reading end closes now, before the child can write.
void direct(FileActions& actions, int fd, ChildOutput output, Pipe& pipe) {
    switch (output) {
        case ChildOutput::Captured:
            posix_spawn_file_actions_adddup2(actions.get(), pipe.write_end(), fd);
            return;
        case ChildOutput::CapturedNonBlocking:
            // The status flags belong to the write end's open file, which the child shares.
            if (::fcntl(pipe.write_end(), F_SETPIPE_SZ, 4096) < 0) throw_errno("F_SETPIPE_SZ");
            if (::fcntl(pipe.write_end(), F_SETFL, O_NONBLOCK) < 0) throw_errno("F_SETFL");
            posix_spawn_file_actions_adddup2(actions.get(), pipe.write_end(), fd);
            return;
        case ChildOutput::Closed:
            posix_spawn_file_actions_addclose(actions.get(), fd);
            break;
        case ChildOutput::FullDevice:
            posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/full", O_WRONLY, 0);
            break;
        case ChildOutput::ReaderGone:
            posix_spawn_file_actions_adddup2(actions.get(), pipe.write_end(), fd);
            break;
    }
    pipe.close_read();
}

std::vector<char*> null_terminated(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildResult run_child(const std::string& path, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, ChildStreams streams) {
    std::vector<std::string> argv_texts{path};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = null_terminated(argv_texts);
    std::vector<char*> envp = null_terminated(environment);

    Pipe out_pipe;
    Pipe err_pipe;
    pid_t pid = 0;
    {
        FileActions actions;
        const SpawnAttributes attributes;
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        direct(actions, STDOUT_FILENO, streams.out, out_pipe);
        direct(actions, STDERR_FILENO, streams.err, err_pipe);
        const int spawn_error =
            ::posix_spawn(&pid, path.c_str(), actions.get(), attributes.get(), argv.data(),
                         envp.data());
        if (spawn_error != 0) throw_errno("posix_spawn", spawn_error);
    }
    // Our copies of the write ends must go, or the reads below never see the end of the data.
    out_pipe.close_write();
    err_pipe.close_write();

    ChildResult result;
    read_both(out_pipe, result.out, err_pipe, result.err);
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

}  // namespace marrowvale_harness::testing
