// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_tool/output.hpp>

#include <marrowvale_formats/text_sink.hpp>

namespace marrowvale_tool {

// Hands a format's lines to standard output, whose checked writes keep any failure.
class StdoutSink final : public marrowvale_formats::TextSink {
public:
    explicit StdoutSink(StandardOutput& out) : out_(out) {}

    void write(std::string_view lines) override { out_.write(lines); }

    // A write has failed; the failure itself is kept by standard output.
    bool failed() const override { return out_.failed(); }

private:
    StandardOutput& out_;
};

}  // namespace marrowvale_tool
