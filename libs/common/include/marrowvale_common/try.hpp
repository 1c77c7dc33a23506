// SPDX-License-Identifier: MIT
#pragma once

// The one way an error is passed up: a result whose failure leaves the function at once, unchanged.
//
//     MARROWVALE_TRY(count, cursor.read_u32());   // declares `count`; returns its error if any
//     use(*count);
//
// `expression` yields a std::expected; on failure the enclosing function returns that error (the
// enclosing std::expected's error type must be constructible from it). A macro, because only a
// macro can return from its caller; it declares `name` so the value is used after it.

#include <expected>
#include <utility>

// `name` is a declarator, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define MARROWVALE_TRY(name, expression)                                                         \
    auto name = (expression);                                                                    \
    if (!name) return std::unexpected(std::move(name).error())
// NOLINTEND(bugprone-macro-parentheses)
