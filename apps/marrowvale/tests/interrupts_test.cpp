// SPDX-License-Identifier: MIT
// An interrupt during a pass stops it instead of ending the program, which then ends with the
// status a shell gives a program the signal ended.

#include <marrowvale_tool/interrupts.hpp>

#include <gtest/gtest.h>

#include <csignal>

namespace marrowvale_tool_test {
namespace {

TEST(Interrupts, AnInterruptStopsThePassAndSetsTheStatus) {
    for (const int signal : {SIGINT, SIGTERM}) {
        marrowvale_tool::InterruptGuard guard;
        EXPECT_FALSE(guard.stop_requested().load());
        EXPECT_EQ(guard.exit_status(1), 1);
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(guard.stop_requested().load());
        EXPECT_EQ(guard.caught_signal(), signal);
        EXPECT_EQ(guard.exit_status(0), 128 + signal);
    }
    // Once released, a new guard starts afresh.
    const marrowvale_tool::InterruptGuard guard;
    EXPECT_EQ(guard.exit_status(0), 0);
}

}  // namespace
}  // namespace marrowvale_tool_test
