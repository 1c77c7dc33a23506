// SPDX-License-Identifier: MIT
#include "read_failure_words.hpp"

#include <fmt/format.h>

#include <cstring>

namespace marrowvale_dat::error {

std::string bytes_words(std::uint64_t count) {
    return fmt::format("{} byte{}", count, count == 1 ? "" : "s");
}

std::string io_words(const IoError& io) {
    if (!io.os_code) return io.message;
    char buffer[256] = {};
    // The GNU strerror_r may return a static text instead of filling the buffer.
    return strerror_r(*io.os_code, buffer, sizeof buffer);
}

std::string where_it_failed(const ReadError& read) {
    std::string out;
    for (std::size_t i = 0; i < read.frames.size(); ++i) {
        const ContextFrame& frame = read.frames[i];
        out += i == 0 ? " while parsing" : i == 1 ? " (in" : ",";
        out += fmt::format(" field '{}' in {}", frame.field, frame.record);
    }
    if (read.frames.size() > 1) out += ")";
    return out;
}

}  // namespace marrowvale_dat::error
