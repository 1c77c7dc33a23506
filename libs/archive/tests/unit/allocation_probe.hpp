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

// While it lives, every request above `most` bytes fails as in a process out of memory: operator
// new throws std::bad_alloc. Only the executable that links allocation_probe.cpp has it.
class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t most);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

}  // namespace marrowvale_dat::testing
