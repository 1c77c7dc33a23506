// SPDX-License-Identifier: MIT
#pragma once

// Where the text of write_out() and write_err() goes: the running case's capture, or, with
// --nocapture, the process's own descriptors in whole lines. A write that fails is remembered,
// with its error, by the case it belongs to or, for the harness's own text and text written
// outside a case, for the whole run: output that was lost must make the run fail.

#include <string>
#include <string_view>

namespace marrowvale_harness::detail {

enum class Stream { Out, Err };

// "standard output" or "standard error".
std::string_view stream_name(Stream stream);

// Writes all of bytes to the stream's descriptor while holding the process-wide output lock, so
// that no other write of the harness lands in between, however large the text is (a pipe keeps
// only small writes whole). Repeats interrupted and short writes, and waits on a descriptor that
// is non-blocking; returns 0, or the errno of the write that failed.
int write_locked(Stream stream, std::string_view bytes);

// Writes to the process's own stream; a failure is kept for lost_output().
void write_direct(Stream stream, std::string_view bytes);

// The errno of the first write_direct() to the stream that failed, or 0.
int lost_output(Stream stream);

class CaseOutput {
public:
    explicit CaseOutput(bool capture) : capture_(capture) {}

    void write(Stream stream, std::string_view text);

    // Without capture: writes what is still held, the unfinished last line too.
    void finish();

    // With capture: everything the case wrote to the stream.
    std::string& captured(Stream stream) { return stream == Stream::Out ? out_ : err_; }

    // Without capture: the errno of the first write of the case's text to the stream that
    // failed, or 0.
    int lost(Stream stream) const { return stream == Stream::Out ? out_lost_ : err_lost_; }

private:
    void write_held(Stream stream, std::string_view bytes);

    bool capture_;
    int out_lost_ = 0;
    int err_lost_ = 0;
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
