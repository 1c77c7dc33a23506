// SPDX-License-Identifier: MIT
#include <motion_table_report/line_sink.hpp>

#include <limits>

namespace motion_table_report {

void LineSink::flush() {
    // With nothing buffered, deliver is not called.
    if (buffer_.size() == 0) return;
    deliver(std::string_view(buffer_.data(), buffer_.size()));
    // Cleared only after deliver returns, because the view it receives points into this buffer; an
    // implementation must not keep the view.
    buffer_.clear();
}

// With the largest possible chunk size, text() is what moves the lines over.
StringSink::StringSink() : LineSink(std::numeric_limits<std::size_t>::max()) {}

const std::string& StringSink::text() {
    flush();
    return text_;
}

void StringSink::deliver(std::string_view lines) { text_.append(lines); }

}  // namespace motion_table_report
