// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_formats/text_sink.hpp>

#include <motion_table_report/line_sink.hpp>

namespace marrowvale_formats {

// The report's line sink over a caller's text sink: the formats are written line by line into
// the report's buffer, which hands whole chunks on.
class ForwardingSink final : public motion_table_report::LineSink {
public:
    explicit ForwardingSink(TextSink& out);

private:
    void deliver(std::string_view lines) override;

    TextSink& out_;
};

}  // namespace marrowvale_formats
