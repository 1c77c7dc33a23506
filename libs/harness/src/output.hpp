#pragma once

// Where the text of write_out() and write_err() goes: the running case's capture, or, with
// --nocapture, the process's own descriptors in whole lines.

#include <string>
#include <string_view>

namespace marrowvale_harness::detail {

enum class Stream { Out, Err };

// Writes all of bytes to fd while holding the process-wide output lock, so that no other write of
// the harness lands in between, however large the text is (a pipe keeps only small writes whole).
// Repeats interrupted and short writes; gives up silently when the descriptor fails.
void write_locked(int fd, std::string_view bytes);

class CaseOutput {
public:
    explicit CaseOutput(bool capture) : capture_(capture) {}

    void write(Stream stream, std::string_view text);

    // Without capture: writes what is still held, the unfinished last line too.
    void finish();

    // With capture: everything the case wrote to the stream.
    std::string& captured(Stream stream) { return stream == Stream::Out ? out_ : err_; }

private:
    bool capture_;
    // The captures, or without capture the text not yet written.
    std::string out_;
    std::string err_;
};

// Routes the calling thread's write_out() and write_err() to output while it lives.
class RunningCase {
public:
    explicit RunningCase(CaseOutput& output);
    ~RunningCase();
    RunningCase(const RunningCase&) = delete;
    RunningCase& operator=(const RunningCase&) = delete;

private:
    CaseOutput* previous_;
};

}  // namespace marrowvale_harness::detail
