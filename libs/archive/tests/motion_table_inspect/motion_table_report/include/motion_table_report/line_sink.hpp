// SPDX-License-Identifier: MIT
#pragma once

#include <fmt/compile.h>
#include <fmt/format.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace motion_table_report {

// Where the report's lines go. Lines are formatted straight into one growing buffer; a sink hands
// the buffer on in chunks of whole lines, so a long report costs few writes and no line is split.
class LineSink {
public:
    LineSink(const LineSink&) = delete;
    LineSink& operator=(const LineSink&) = delete;
    virtual ~LineSink() = default;

    // Writes one line; the newline is added here. The format is compiled (FMT_COMPILE), so a
    // report of thousands of lines parses none of them at run time.
    template <class Format, class... Args>
        requires fmt::detail::is_compiled_string<Format>::value
    void line(const Format& format, const Args&... args) {
        fmt::format_to(fmt::appender(buffer_), format, args...);
        buffer_.push_back('\n');
        if (buffer_.size() >= chunk_size_) flush();
    }

    // Hands every buffered line on. Lines still buffered when a sink is destroyed are lost.
    void flush();

protected:
    // `chunk_size` is the buffered size at which lines are handed on.
    explicit LineSink(std::size_t chunk_size) : chunk_size_(chunk_size) {}

    // Receives whole lines, each ending in a newline.
    virtual void deliver(std::string_view lines) = 0;

private:
    fmt::memory_buffer buffer_;
    std::size_t chunk_size_;
};

// Gathers the whole text in memory, for tests.
class StringSink final : public LineSink {
public:
    StringSink();

    // Everything written so far.
    const std::string& text();

private:
    void deliver(std::string_view lines) override;

    std::string text_;
};

}  // namespace motion_table_report
