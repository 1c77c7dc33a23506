// SPDX-License-Identifier: MIT
#include "tool_runner.hpp"

#include <algorithm>
#include <string_view>

#ifndef MARROWVALE_TOOL_PATH
#error "MARROWVALE_TOOL_PATH must name the built program"
#endif

namespace marrowvale_tool_test {

// Starts the built program through run_child, either with its default options or with those a case
// picks, and turns a terminal's transcript into the text left on the screen. That lets a terminal
// run be compared with a piped one.
ToolRun run_tool(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment) {
    return marrowvale_testing::run_child(MARROWVALE_TOOL_PATH, arguments, environment);
}

ToolRun run_tool_with(const ChildOptions& options, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
    return marrowvale_testing::run_child(MARROWVALE_TOOL_PATH, arguments, environment, options);
}

std::string rendered_screen(const std::string& transcript) {
    std::string screen;
    std::string line;
    std::size_t column = 0;
    auto put = [&](char c) {
        // A carriage return moves the column only, so later text overwrites: "abc\rX" shows as
        // "Xbc".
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
            // One less than the three bytes of the sequence, as the loop's own step adds the last.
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
    // An unfinished last line is kept, so progress that was never erased shows up.
    screen += line;
    return screen;
}

}  // namespace marrowvale_tool_test
