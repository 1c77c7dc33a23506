// SPDX-License-Identifier: MIT
#include "allocation_probe.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Puts the program's operator new and delete on malloc and free, so that tests can watch the
// largest request and make big ones fail. Each replaced new goes through allocate_or_null, which
// records the size and then applies the limit. The state is two atomics shared by all threads, so
// making a probe restarts the maximum for the whole program.
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> most_granted{SIZE_MAX};

void note(std::size_t size) {
    std::size_t seen = largest.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop ends once another thread has stored a size at
    // least as large.
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

void* allocate_or_null(std::size_t size) {
    // Noted before the limit is checked, so refused requests count too.
    note(size);
    if (size > most_granted.load(std::memory_order_relaxed)) return nullptr;
    // malloc(0) may return null, which would look like a failure.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocate(std::size_t size) {
    if (void* p = allocate_or_null(size)) return p;
    throw std::bad_alloc();
}

}  // namespace

// Every form a program may call, so that no pair mixes ours with the library's.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate_or_null(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate_or_null(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace marrowvale_dat::testing {

AllocationProbe::AllocationProbe() { largest.store(0, std::memory_order_relaxed); }

std::size_t AllocationProbe::largest_request() const {
    return largest.load(std::memory_order_relaxed);
}

AllocationLimit::AllocationLimit(std::size_t most) { most_granted.store(most); }

// Lifts the limit altogether instead of restoring an earlier one, so limits must not be nested.
AllocationLimit::~AllocationLimit() { most_granted.store(SIZE_MAX); }

}  // namespace marrowvale_dat::testing
