// SPDX-License-Identifier: MIT
#include <marrowvale_formats/json_float.hpp>

#include <fmt/compile.h>

#include <cmath>
#include <string_view>

namespace marrowvale_formats {

void append_json_float(fmt::memory_buffer& out, JsonFloat number) {
    const float value = number.value;
    auto append = [&out](std::string_view text) {
        out.append(text.data(), text.data() + text.size());
    };
    if (std::isnan(value)) return append("\"NaN\"");
    if (std::isinf(value)) return append(value > 0 ? "\"inf\"" : "\"-inf\"");

    // {fmt} writes a float's shortest round-trip digits, but whole numbers without a point.
    const std::size_t start = out.size();
    fmt::format_to(fmt::appender(out), FMT_COMPILE("{}"), value);
    const std::string_view written(out.data() + start, out.size() - start);
    if (written.find_first_of(".e") == std::string_view::npos) append(".0");
}

}  // namespace marrowvale_formats
