// SPDX-License-Identifier: MIT
#include <marrowvale_common/quote.hpp>
#include <marrowvale_dat/read_error.hpp>

#include <fmt/format.h>

#include <ranges>

namespace marrowvale_dat {

// Takes the error as an rvalue and moves it back out, so each enclosing reader can add its frame
// without copying the others. Frames are appended on the way out, which leaves the innermost field
// first.
ReadError ReadError::with_context(const FieldSite& site) && {
    frames.push_back(ContextFrame{
        fmt::format("While parsing field '{}' in {}", site.field, site.record), site.location,
        site.record, site.field});
    return std::move(*this);
}

namespace {

std::string frame_text(const ContextFrame& frame) {
    return fmt::format("{} (at {}:{})", frame.message, frame.location.file, frame.location.line);
}

std::string cause_text(const IoError& cause) {
    return fmt::format("{}: {}", error::kind_name(cause.kind), cause.message);
}

}  // namespace

std::string to_string(const ReadError& error) {
    std::string out;
    // Frames are stored innermost first, so walking them backwards prints from the outermost field
    // down to the cause: frames y, velocity come out as velocity, y, cause.
    for (const auto& frame : std::views::reverse(error.frames)) {
        out += frame_text(frame);
        out += ": ";
    }
    out += cause_text(error.cause);
    // A second error, which happened while undoing the first; it follows the cause and does not
    // replace it.
    if (error.rewind_failure) {
        out += fmt::format("; rewinding after a failure: {}", cause_text(*error.rewind_failure));
    }
    return out;
}

std::string debug_string(const ReadError& error) {
    std::string out = "ReadError { cause: " + error::debug_string(error.cause) + ", context: [";
    // Keeps the stored order, innermost first, unlike to_string.
    for (std::size_t i = 0; i < error.frames.size(); ++i) {
        if (i != 0) out += ", ";
        out += marrowvale_common::quote(frame_text(error.frames[i]));
    }
    out += "]";
    if (error.rewind_failure) {
        out += ", rewinding after a failure: " + error::debug_string(*error.rewind_failure);
    }
    out += " }";
    return out;
}

}  // namespace marrowvale_dat
