// SPDX-License-Identifier: MIT
#include "motion_table_skim.hpp"

#include <cstring>

namespace marrowvale_bench {

namespace {

// Walks a serialized motion table front to back, keeping only a position and a running sum.
// Skimmer's reads move the position and add to the caller's sum, so skim_map and skim_motion_table
// must call them in layout order. A read that would pass the end returns false, which ends the
// whole skim with an empty result.
class Skimmer {
public:
    explicit Skimmer(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool u8(std::uint64_t& sum) {
        if (position_ >= bytes_.size()) return false;
        sum += bytes_[position_++];
        return true;
    }
    bool u32(std::uint64_t& sum, std::uint32_t& value) {
        // align4 can step past the end, so the position is compared first; otherwise the unsigned
        // subtraction would wrap.
        if (position_ > bytes_.size() || bytes_.size() - position_ < 4) return false;
        std::memcpy(&value, bytes_.data() + position_, 4);
        position_ += 4;
        sum += value;
        return true;
    }
    bool u32(std::uint64_t& sum) {
        std::uint32_t ignored;
        return u32(sum, ignored);
    }
    void align4() { position_ = (position_ + 3) & ~std::uint64_t{3}; }

private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

bool skim_map(Skimmer& in, std::uint64_t& sum) {
    std::uint32_t count;
    if (!in.u32(sum, count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t header = 0;
        if (!in.u32(sum)) return false;  // key
        // Starts at zero because u8 adds to its target, which leaves the plain count here.
        std::uint64_t anims = 0;
        if (!in.u8(anims) || !in.u8(sum) || !in.u8(header)) return false;
        // A record starting at 12 has its key and three bytes end at 19, padded to 20.
        in.align4();
        for (std::uint64_t word = 0; word < 4 * anims; ++word) {
            if (!in.u32(sum)) return false;
        }
        // Each of the two low bits adds three words: a header of 3 means six.
        const int vectors = ((header & 1) != 0) + ((header & 2) != 0);
        for (int word = 0; word < 3 * vectors; ++word) {
            if (!in.u32(sum)) return false;
        }
        sum += anims + header;
    }
    return true;
}

}  // namespace

std::optional<std::uint64_t> skim_motion_table(std::span<const std::uint8_t> bytes) {
    Skimmer in(bytes);
    std::uint64_t sum = 0;
    std::uint32_t pairs;
    if (!in.u32(sum) || !in.u32(sum) || !in.u32(sum, pairs)) return std::nullopt;
    for (std::uint32_t i = 0; i < 2 * pairs; ++i) {
        if (!in.u32(sum)) return std::nullopt;
    }
    if (!skim_map(in, sum) || !skim_map(in, sum)) return std::nullopt;
    std::uint32_t groups;
    if (!in.u32(sum, groups)) return std::nullopt;
    for (std::uint32_t i = 0; i < groups; ++i) {
        if (!in.u32(sum) || !skim_map(in, sum)) return std::nullopt;
    }
    return sum;
}

}  // namespace marrowvale_bench
