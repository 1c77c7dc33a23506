// SPDX-License-Identifier: MIT
#pragma once

#include <motion_table_report/line_sink.hpp>

#include <string_view>

namespace motion_table_inspect {

// Sends the report's lines to the running case's standard error through the harness, which
// captures them or, with --nocapture, passes them on to the process's standard error.
class HarnessErrSink final : public motion_table_report::LineSink {
public:
    HarnessErrSink();

private:
    void deliver(std::string_view lines) override;
};

}  // namespace motion_table_inspect
