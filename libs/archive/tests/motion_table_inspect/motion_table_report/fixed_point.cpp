// SPDX-License-Identifier: MIT
#include <motion_table_report/fixed_point.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace motion_table_report {

void append_fixed_point(fmt::memory_buffer& out, FixedPoint number) {
    const float value = number.value;
    if (std::isnan(value)) {
        out.append(std::string_view("NaN"));
        return;
    }
    if (std::isinf(value)) {
        out.append(value < 0 ? std::string_view("-inf") : std::string_view("inf"));
        return;
    }
    // printf rounds the exact binary value, ties to even; {fmt}'s own rounding is not promised
    // to match it. The largest float has 39 integer digits, so the buffer always suffices.
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.*f", number.digits,
                                     static_cast<double>(value));
    if (length > 0) out.append(text, text + std::min<int>(length, sizeof text - 1));
}

}  // namespace motion_table_report
