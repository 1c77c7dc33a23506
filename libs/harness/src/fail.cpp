// SPDX-License-Identifier: MIT
#include <marrowvale_harness/assert.hpp>

#include <utility>

namespace marrowvale_harness {

// Fails by throwing TestFailure with the message and place, so it never returns.
void fail(std::string message, std::source_location where) {
    throw TestFailure(std::move(message), where);
}

}  // namespace marrowvale_harness
