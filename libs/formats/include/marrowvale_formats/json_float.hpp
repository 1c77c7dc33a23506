// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_formats/export.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace marrowvale_formats {

// A 32-bit float as a JSON value: the shortest decimal that reads back to the same float, always
// with a point or an exponent so that readers take it for a float ("1.0", "-0.0", "1e-05"). JSON
// has no NaN or infinities: those are the strings "NaN", "inf" and "-inf", whatever the NaN's sign.
struct JsonFloat {
    float value;
};

// Appends the text of `number` to `out`.
MARROWVALE_FORMATS_EXPORT void append_json_float(fmt::memory_buffer& out, JsonFloat number);

}  // namespace marrowvale_formats

template <>
struct fmt::formatter<marrowvale_formats::JsonFloat> {
    constexpr auto parse(fmt::format_parse_context& context) { return context.begin(); }

    template <class FormatContext>
    auto format(marrowvale_formats::JsonFloat number, FormatContext& context) const {
        fmt::memory_buffer text;
        marrowvale_formats::append_json_float(text, number);
        return std::copy(text.begin(), text.end(), context.out());
    }
};
