#pragma once

// Debug forms for assertion messages: numbers as numbers, texts quoted, an optional as None or
// Some(value), and any type with a debug_name() or debug_string() found by argument-dependent
// lookup as that.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace marrowvale_harness {

std::string quote(std::string_view text);

inline std::string debug_string(std::string_view text) { return quote(text); }
inline std::string debug_string(const std::string& text) { return quote(text); }
inline std::string debug_string(const char* text) { return quote(text); }
inline std::string debug_string(bool value) { return value ? "true" : "false"; }

template <class T>
    requires(std::integral<T> && !std::same_as<T, bool>) || std::floating_point<T>
std::string debug_string(T value) {
    return std::to_string(value);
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
