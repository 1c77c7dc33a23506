// SPDX-License-Identifier: MIT
#include <motion_table_report/line_sink.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace motion_table_report {
namespace {

// Records each delivery apart, to show where the sink cut the text.
class RecordingSink final : public LineSink {
public:
    explicit RecordingSink(std::size_t chunk_size) : LineSink(chunk_size) {}
    std::vector<std::string> deliveries;

private:
    void deliver(std::string_view lines) override { deliveries.emplace_back(lines); }
};

// Lines are handed on once the buffer reaches the chunk size, never split, and the rest on flush.
TEST(LineSink, HandsOnWholeLinesOnceTheChunkSizeIsReached) {
    RecordingSink sink(10);
    sink.line(FMT_COMPILE("abcd"));  // 5 bytes buffered: below the chunk size
    EXPECT_TRUE(sink.deliveries.empty());
    sink.line(FMT_COMPILE("{}"), "efgh");  // 10 bytes: exactly the chunk size
    EXPECT_EQ(sink.deliveries, (std::vector<std::string>{"abcd\nefgh\n"}));
    sink.line(FMT_COMPILE("a line longer than the chunk"));  // delivered whole, alone
    sink.line(FMT_COMPILE("i"));
    EXPECT_EQ(sink.deliveries.size(), 2u);
    sink.flush();
    sink.flush();  // nothing buffered: nothing delivered
    EXPECT_EQ(sink.deliveries,
              (std::vector<std::string>{"abcd\nefgh\n", "a line longer than the chunk\n", "i\n"}));
}

}  // namespace
}  // namespace motion_table_report
