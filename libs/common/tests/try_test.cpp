// SPDX-License-Identifier: MIT
#include <marrowvale_common/try.hpp>

#include <gtest/gtest.h>

#include <expected>
#include <string>

namespace {

// Halving fails on odd numbers with a text that names them, which gives quarter two MARROWVALE_TRY
// steps that can each fail. The steps counter, passed by reference, shows how far quarter got
// before it returned.
std::expected<int, std::string> half(int value) {
    if (value % 2 != 0) return std::unexpected("odd: " + std::to_string(value));
    return value / 2;
}

// Halves twice; each step's failure leaves at once, unchanged.
std::expected<int, std::string> quarter(int value, int& steps) {
    MARROWVALE_TRY(once, half(value));
    ++steps;
    MARROWVALE_TRY(twice, half(*once));
    ++steps;
    return *twice;
}

TEST(Try, PassesTheValueOnAndTheFirstErrorUpUnchanged) {
    struct Case {
        int value;
        std::expected<int, std::string> result;
        int steps;
    };
    // 12 passes through 6 to 3; 6 fails in the second step, on 3; 5 fails before the first
    // increment.
    const Case cases[] = {
        {12, 3, 2},
        {6, std::unexpected("odd: 3"), 1},
        {5, std::unexpected("odd: 5"), 0},
    };
    for (const Case& c : cases) {
        int steps = 0;
        EXPECT_EQ(quarter(c.value, steps), c.result) << c.value;
        EXPECT_EQ(steps, c.steps) << c.value;
    }
}

}  // namespace
