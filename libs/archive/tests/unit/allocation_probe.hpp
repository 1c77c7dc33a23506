// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace marrowvale_dat::testing {

// Watches the program's heap through replaced global operator new: the largest single request
// since the probe was made. Only the executable that links allocation_probe.cpp has it.
class AllocationProbe {
public:
    AllocationProbe();
    std::size_t largest_request() const;
};

}  // namespace marrowvale_dat::testing
