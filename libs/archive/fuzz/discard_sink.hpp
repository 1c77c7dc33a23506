// SPDX-License-Identifier: MIT
#pragma once

#include <motion_table_report/line_sink.hpp>

#include <cstddef>
#include <string_view>

namespace marrowvale_fuzz {

// Formats every line of a report and drops it: the work is in the formatting.
class DiscardSink final : public motion_table_report::LineSink {
public:
    DiscardSink() : LineSink(CHUNK_SIZE) {}

private:
    static constexpr std::size_t CHUNK_SIZE = 64 * 1024;

    void deliver(std::string_view) override {}
};

}  // namespace marrowvale_fuzz
