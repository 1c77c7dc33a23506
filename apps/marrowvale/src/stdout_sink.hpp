// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_tool/output.hpp>

#include <motion_table_report/line_sink.hpp>

namespace marrowvale_tool {

// Hands a report's lines to standard output, whose checked writes keep any failure.
class StdoutSink final : public motion_table_report::LineSink {
public:
    explicit StdoutSink(StandardOutput& out);

    // A write has failed; the failure itself is kept by standard output.
    bool failed() const { return out_.failed(); }

private:
    void deliver(std::string_view lines) override;

    StandardOutput& out_;
};

}  // namespace marrowvale_tool
