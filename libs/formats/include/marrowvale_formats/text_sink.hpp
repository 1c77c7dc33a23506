// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_formats/export.hpp>

#include <string>
#include <string_view>

namespace marrowvale_formats {

// Where a format's text goes: whole lines, each ending in a newline, handed on in chunks of some
// tens of KiB, so that a table of any size is written as it is made and never held whole.
class MARROWVALE_FORMATS_EXPORT TextSink {
public:
    TextSink() = default;
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;
    virtual ~TextSink() = default;

    // Receives the next chunk of lines.
    virtual void write(std::string_view lines) = 0;

    // A write has failed and the rest would be lost: a long text may stop early.
    virtual bool failed() const { return false; }
};

// Gathers the whole text in memory.
class MARROWVALE_FORMATS_EXPORT StringTextSink final : public TextSink {
public:
    void write(std::string_view lines) override { text_.append(lines); }

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace marrowvale_formats
