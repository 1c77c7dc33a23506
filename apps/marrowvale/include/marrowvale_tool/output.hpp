// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_tool/console.hpp>

#include <string>
#include <string_view>

namespace marrowvale_tool {

// Standard output, buffered, with every write checked, the final flush and close included. The
// first failure stops all further writing and is kept: a closed pipe (the reader went away) and
// any other failure (a full device) are told apart when the program ends.
class StandardOutput {
public:
    explicit StandardOutput(Console& console);
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    void write(std::string_view bytes);
    void flush();

    // Flushes and closes standard output; the errno of the first failure, or 0.
    int finish();

    // A write has failed: nothing more will reach standard output, and work that only produces
    // output may stop.
    bool failed() const { return error_ != 0; }
    // The errno of the first failure, or 0.
    int error() const { return error_; }

private:
    void deliver(std::string_view bytes);

    Console& console_;
    std::string buffer_;
    // On a terminal each line is shown as soon as it is complete.
    bool line_at_a_time_ = false;
    int error_ = 0;
    bool finished_ = false;
};

}  // namespace marrowvale_tool
