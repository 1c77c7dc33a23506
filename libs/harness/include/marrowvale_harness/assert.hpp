#pragma once

// Assertions that end only the case that runs them: a failed assertion throws TestFailure, which
// the harness catches at the case's boundary and reports with the case's captured output.

#include <marrowvale_harness/debug.hpp>

#include <source_location>
#include <string>

namespace marrowvale_harness {

struct TestFailure {
    std::string message;
};

[[noreturn]] void fail(std::string message,
                       std::source_location where = std::source_location::current());

// Fails with the actual value as "left" and the expected value as "right", each in debug form.
template <class Left, class Right>
void assert_eq(const Left& left, const Right& right,
               std::source_location where = std::source_location::current()) {
    if (left == right) return;
    fail("assertion `left == right` failed\n  left: " + debug_string(left) +
             "\n right: " + debug_string(right),
         where);
}

inline void assert_true(bool condition, std::string_view what,
                        std::source_location where = std::source_location::current()) {
    if (!condition) fail("assertion failed: " + std::string(what), where);
}

}  // namespace marrowvale_harness
