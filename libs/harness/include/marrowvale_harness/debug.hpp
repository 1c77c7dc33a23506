// SPDX-License-Identifier: MIT
#pragma once

// Debug forms for assertion messages: numbers as numbers, texts quoted, an optional as None or
// Some(value), and any type with a debug_name() or debug_string() found by argument-dependent
// lookup as that.

#include <marrowvale_common/quote.hpp>

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace marrowvale_harness {

// The text in double quotes, with '"' and '\' escaped, control characters as \n, \t, \r, \0 or
// \u{1b}, and bytes that are not UTF-8 as \xff; the one quoting of every debug form of ours.
using marrowvale_common::quote;

// Shortest form that reads back to the same value, always with a point or exponent ("1.0",
// "0.1", "1e+20"); NaN as "NaN", infinities as "inf" and "-inf".
std::string format_float(double value);
std::string format_float(float value);

inline std::string debug_string(std::string_view text) { return quote(text); }
inline std::string debug_string(const std::string& text) { return quote(text); }
inline std::string debug_string(const char* text) { return text ? quote(text) : "null"; }
inline std::string debug_string(bool value) { return value ? "true" : "false"; }
std::string debug_string(char value);

template <class T>
    requires std::integral<T> && (!std::same_as<T, bool>) && (!std::same_as<T, char>)
std::string debug_string(T value) {
    return std::to_string(value);
}

template <std::floating_point T>
std::string debug_string(T value) {
    if constexpr (std::same_as<T, float>) {
        return format_float(value);
    } else {
        return format_float(static_cast<double>(value));
    }
}

template <class T>
    requires requires(const T& value) {
        { debug_name(value) } -> std::convertible_to<std::string_view>;
    }
std::string debug_string(const T& value) {
    return std::string(debug_name(value));
}

template <class T>
std::string debug_string(const std::optional<T>& value) {
    if (!value) return "None";
    return "Some(" + debug_string(*value) + ")";
}

inline std::string debug_string(std::nullopt_t) { return "None"; }

}  // namespace marrowvale_harness
