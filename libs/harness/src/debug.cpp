// SPDX-License-Identifier: MIT
#include <marrowvale_harness/debug.hpp>

#include <charconv>
#include <cmath>

namespace marrowvale_harness {
namespace {

// Renders characters and floating-point values as readable text. Both format_float() overloads go
// through one template instead of widening to double, so 0.1f gives 0.1 and not the longer digits
// of its double value.
template <class Float>
std::string format_shortest(Float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc{} ? end : buffer);
    // A whole number would otherwise look like an integer: 3 becomes 3.0, while 1e+20 already has
    // its e and stays.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string debug_string(char value) {
    std::string out = "'";
    marrowvale_common::append_escaped(out, std::string_view(&value, 1), '\'');
    out += '\'';
    return out;
}

std::string format_float(double value) { return format_shortest(value); }
std::string format_float(float value) { return format_shortest(value); }

}  // namespace marrowvale_harness
