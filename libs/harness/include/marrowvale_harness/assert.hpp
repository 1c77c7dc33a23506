// SPDX-License-Identifier: MIT
#pragma once

// Assertions that end only the case that runs them: a failed assertion throws TestFailure, which
// the harness catches at the case's boundary and reports with the case's captured output.

#include <marrowvale_harness/debug.hpp>

#include <concepts>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace marrowvale_harness {

// Deliberately not a std::exception, so that a case's own catch (const std::exception&) does not
// swallow a failed assertion.
struct TestFailure {
    std::string message;
    std::source_location where;

    explicit TestFailure(std::string failure_message,
                         std::source_location failed_at = std::source_location::current())
        : message(std::move(failure_message)), where(failed_at) {}
};

[[noreturn]] void fail(std::string message,
                       std::source_location where = std::source_location::current());

namespace detail {

template <class Left, class Right>
bool values_equal(const Left& left, const Right& right) {
    // Mixed signed and unsigned integers compare by value, without -Wsign-compare in every caller.
    if constexpr (std::integral<Left> && std::integral<Right> && !std::same_as<Left, bool> &&
                  !std::same_as<Right, bool>) {
        return std::cmp_equal(left, right);
    } else {
        return left == right;
    }
}

}  // namespace detail

// Fails with the actual value as "left" and the expected value as "right", each in debug form.
template <class Left, class Right>
void assert_eq(const Left& left, const Right& right,
               std::source_location where = std::source_location::current()) {
    if (detail::values_equal(left, right)) return;
    fail("assertion `left == right` failed\n  left: " + debug_string(left) +
             "\n right: " + debug_string(right),
         where);
}

inline void assert_true(bool condition, std::string_view what,
                        std::source_location where = std::source_location::current()) {
    if (!condition) fail("assertion failed: " + std::string(what), where);
}

}  // namespace marrowvale_harness
