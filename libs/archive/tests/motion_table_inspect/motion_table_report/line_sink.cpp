#include <motion_table_report/line_sink.hpp>

#include <marrowvale_harness/harness.hpp>

#include <limits>

namespace motion_table_report {

namespace {
// Large enough that a report of ten thousand lines takes a handful of writes.
constexpr std::size_t HARNESS_CHUNK_SIZE = 64 * 1024;
}  // namespace

void LineSink::flush() {
    if (buffer_.size() == 0) return;
    deliver(std::string_view(buffer_.data(), buffer_.size()));
    buffer_.clear();
}

StringSink::StringSink() : LineSink(std::numeric_limits<std::size_t>::max()) {}

const std::string& StringSink::text() {
    flush();
    return text_;
}

void StringSink::deliver(std::string_view lines) { text_.append(lines); }

HarnessErrSink::HarnessErrSink() : LineSink(HARNESS_CHUNK_SIZE) {}

void HarnessErrSink::deliver(std::string_view lines) { marrowvale_harness::write_err(lines); }

}  // namespace motion_table_report
