// SPDX-License-Identifier: MIT
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace motion_table_report {

// A 32-bit float in fixed-point notation with a given number of digits after the point, as
// printf's %.Nf writes it (exact ties to even, -0.0 keeps its sign), except that a NaN of either
// sign is "NaN" and the infinities are "inf" and "-inf".
struct FixedPoint {
    float value;
    int digits;
};

inline FixedPoint fixed1(float value) { return {value, 1}; }
inline FixedPoint fixed2(float value) { return {value, 2}; }

// Appends the text of `number` to `out`.
void append_fixed_point(fmt::memory_buffer& out, FixedPoint number);

}  // namespace motion_table_report

template <>
struct fmt::formatter<motion_table_report::FixedPoint> {
    constexpr auto parse(fmt::format_parse_context& context) { return context.begin(); }

    template <class FormatContext>
    auto format(motion_table_report::FixedPoint number, FormatContext& context) const {
        fmt::memory_buffer text;
        motion_table_report::append_fixed_point(text, number);
        return std::copy(text.begin(), text.end(), context.out());
    }
};
