#pragma once

#include "random_seed.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace marrowvale_dat::detail {

// The offsets of the directory nodes read so far: a flat set, since a large archive has thousands
// of nodes. Offset 0 never names a node, so it marks a free slot.
class NodeOffsetSet {
public:
    std::size_t size() const { return size_; }

    // False when the offset was there already.
    bool insert(std::uint32_t offset) {
        if ((size_ + 1) * 2 > slots_.size()) grow();
        std::uint32_t& slot = slot_for(offset);
        if (slot == offset) return false;
        slot = offset;
        ++size_;
        return true;
    }

private:
    std::uint32_t& slot_for(std::uint32_t offset) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = static_cast<std::size_t>((offset * multiplier_) >> shift_);
        while (slots_[at] != 0 && slots_[at] != offset) at = (at + 1) & mask;
        return slots_[at];
    }

    void grow() {
        std::vector<std::uint32_t> old(std::max<std::size_t>(64, slots_.size() * 2), 0);
        old.swap(slots_);
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
        for (const std::uint32_t offset : old) {
            if (offset != 0) slot_for(offset) = offset;
        }
    }

    std::vector<std::uint32_t> slots_;
    std::size_t size_ = 0;
    std::uint64_t multiplier_ = random_odd_multiplier();
    unsigned shift_ = 0;
};

}  // namespace marrowvale_dat::detail
