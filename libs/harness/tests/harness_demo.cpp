// SPDX-License-Identifier: MIT
// A program built on the harness, for the run tests: cases that pass, fail, throw and write.
//
// HARNESS_DEMO_OUTSIDE=1 makes it write one line to each stream before the run starts.
// HARNESS_DEMO_MEET=1 makes the two concurrent:: cases wait for each other (at most ten seconds)
// before they write, so that with two threads their output surely overlaps in time.

#include <marrowvale_harness/harness.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

using namespace marrowvale_harness;

void passes() {
    write_out("hello from passes\n");
    write_err("passes on stderr\n");
}

void passes_writing_lines() {
    write_out("out 1\nout 2\n");
    write_err("err 1\n");
    write_err("err ");
    write_err("2\npartial");
}

void fails_assert_eq() {
    write_out("before the assertion\n");
    write_err("on stderr");
    assert_eq(1 + 1, 3);
    write_out("after the assertion\n");
}

void throws_std_exception() { throw std::runtime_error("boom"); }

void throws_other() { throw 42; }

void ignored() { write_out("an ignored case ran\n"); }

void meet_other_case() {
    if (std::getenv("HARNESS_DEMO_MEET") == nullptr) return;
    static std::mutex mutex;
    static std::condition_variable arrived_changed;
    static int arrived = 0;
    std::unique_lock lock(mutex);
    ++arrived;
    arrived_changed.notify_all();
    arrived_changed.wait_for(lock, std::chrono::seconds(10), [] { return arrived >= 2; });
}

// 10,000 numbered lines to each stream, each line written in two pieces.
void write_many_lines(char tag) {
    meet_other_case();
    for (int i = 1; i <= 10'000; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%05d\n", i);
        write_out(std::string{tag} + " out ");
        write_out(number);
        write_err(std::string{tag} + " err ");
        write_err(number);
    }
    fail("wrote all its lines");
}

void concurrent_a() { write_many_lines('a'); }
void concurrent_b() { write_many_lines('b'); }

constexpr TestCase cases[] = {
    TestCase("demo::passes", passes),
    TestCase("demo::passes_writing_lines", passes_writing_lines),
    TestCase("demo::fails_assert_eq", fails_assert_eq),
    TestCase("demo::throws_std_exception", throws_std_exception),
    TestCase("demo::throws_other", throws_other),
    TestCase("demo::ignored", ignored, TestKind::Unit, true),
    TestCase("concurrent::a", concurrent_a),
    TestCase("concurrent::b", concurrent_b),
};

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("HARNESS_DEMO_OUTSIDE") != nullptr) {
        write_out("outside out\n");
        write_err("outside err\n");
    }
    return run(cases, argc, argv);
}
