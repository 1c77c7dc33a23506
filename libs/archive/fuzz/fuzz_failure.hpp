// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace marrowvale_fuzz {

// Ends the run the way a sanitizer does, so that the fuzzing engine keeps the input that led here
// and the replay programs fail.
[[noreturn]] inline void fail(std::string_view what) {
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace marrowvale_fuzz
