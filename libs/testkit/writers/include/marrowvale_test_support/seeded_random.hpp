// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace marrowvale_test_support {

// splitmix64 with integer-only helpers: no library distribution and no libm call decides a value,
// so a seed gives the same bytes with every compiler and C library.
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, bound); bound > 0. The modulo bias is far below anything a sample shows.
    std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(next() % bound); }

    // Uniform in [low, high].
    std::int32_t between(std::int32_t low, std::int32_t high) {
        return low + static_cast<std::int32_t>(below(static_cast<std::uint32_t>(high - low) + 1));
    }

    std::uint8_t byte() { return static_cast<std::uint8_t>(next()); }

    // True with probability percent / 100.
    bool percent(std::uint32_t percent) { return below(100) < percent; }

    template <class T>
    const T& pick(std::span<const T> items) {
        return items[below(static_cast<std::uint32_t>(items.size()))];
    }

    // Roughly log-uniform in [low, high]: a uniformly chosen power of two, then uniform inside it,
    // so that small sizes are common and large ones rare.
    std::uint32_t log_spread(std::uint32_t low, std::uint32_t high);

private:
    std::uint64_t state_;
};

inline std::uint32_t SeededRandom::log_spread(std::uint32_t low, std::uint32_t high) {
    unsigned low_bit = 0;
    while ((std::uint64_t{2} << low_bit) <= low) ++low_bit;
    unsigned high_bit = low_bit;
    while ((std::uint64_t{2} << high_bit) <= high) ++high_bit;
    const unsigned bit = low_bit + below(high_bit - low_bit + 1);
    std::uint64_t from = std::uint64_t{1} << bit;
    std::uint64_t to = (std::uint64_t{2} << bit) - 1;
    if (from < low) from = low;
    if (to > high) to = high;
    return static_cast<std::uint32_t>(from + next() % (to - from + 1));
}

// A seed for one part of the sample, so that each part's values do not depend on how many values
// another part drew.
inline std::uint64_t derive_seed(std::uint64_t seed, std::uint64_t part) {
    return SeededRandom(seed ^ (part * 0xD1B54A32D192ED03ull)).next();
}

// `length` bytes drawn from `random`: noise that does not compress and shows a wrong offset.
inline std::vector<std::uint8_t> random_bytes(SeededRandom& random, std::size_t length) {
    std::vector<std::uint8_t> out(length);
    for (std::uint8_t& byte : out) byte = random.byte();
    return out;
}

// The same from a seed of its own: equal seeds give equal bytes, different ones differ.
inline std::vector<std::uint8_t> random_bytes(std::size_t length, std::uint64_t seed) {
    SeededRandom random(seed);
    return random_bytes(random, length);
}

}  // namespace marrowvale_test_support
