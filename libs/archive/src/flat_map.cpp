// SPDX-License-Identifier: MIT
#include <marrowvale_dat/flat_map.hpp>

#include "random_seed.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace marrowvale_dat::detail {

namespace {

constexpr std::size_t MIN_SLOTS = 8;

// The fewest slots, a power of two, that hold `count` keys at most half full.
std::size_t slots_for(std::size_t count) { return std::bit_ceil(std::max(MIN_SLOTS, count * 2)); }

}  // namespace

std::uint32_t FlatKeyIndex::find(std::uint32_t key) const {
    if (size_ == 0) return ABSENT;
    for (std::size_t at = home_of(key);; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        if (slot.position == 0) return ABSENT;
        if (slot.key == key) return slot.position - 1;
    }
}

std::uint32_t FlatKeyIndex::find_or_add(std::uint32_t key) {
    if (size_ == limit_) grow();
    for (std::size_t at = home_of(key);; at = (at + 1) & mask_) {
        Slot& slot = slots_[at];
        if (slot.position == 0) {
            slot = {key, static_cast<std::uint32_t>(++size_)};
            return ABSENT;
        }
        if (slot.key == key) return slot.position - 1;
    }
}

void FlatKeyIndex::add_distinct(const std::uint32_t* first, std::size_t count,
                                std::size_t stride) {
    reserve(size_ + count);
    const auto* bytes = reinterpret_cast<const unsigned char*>(first);
    const auto key_at = [&](std::size_t i) {
        std::uint32_t key;
        std::memcpy(&key, bytes + i * stride, sizeof key);
        return key;
    };
    // The slots are touched in random order: fetching a few ahead hides the cache misses.
    constexpr std::size_t AHEAD = 16;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + AHEAD < count) prefetch(key_at(i + AHEAD));
        const std::uint32_t key = key_at(i);
        std::size_t at = home_of(key);
        while (slots_[at].position != 0) at = (at + 1) & mask_;
        slots_[at] = {key, static_cast<std::uint32_t>(++size_)};
    }
}

void FlatKeyIndex::prefetch(std::uint32_t key) const {
    if (slots_.empty()) return;
    const Slot* slot = &slots_[home_of(key)];
    // g++ drops a prefetch whose address takes the hash's arithmetic; this keeps it.
    asm volatile("" : "+r"(slot));
    __builtin_prefetch(slot);
}

// A multiply-shift on the seeded key, whose high half is then folded down and multiplied once
// more, so that every bit of the key reaches the top bits that choose the slot.
std::size_t FlatKeyIndex::home_of(std::uint32_t key) const {
    std::uint64_t mixed = (key + seed_) * multiplier_;
    mixed ^= mixed >> 32;
    mixed *= 0x9E37'79B9'7F4A'7C15ULL;
    return static_cast<std::size_t>(mixed >> shift_);
}

void FlatKeyIndex::reserve(std::size_t count) {
    if (count <= limit_) return;
    if (count > MAX_KEYS) throw std::length_error("FlatMap: more keys than positions");
    rebuild(slots_for(count));
}

void FlatKeyIndex::clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    size_ = 0;
}

void FlatKeyIndex::grow() {
    if (size_ >= MAX_KEYS) throw std::length_error("FlatMap: more keys than positions");
    rebuild(slots_.empty() ? MIN_SLOTS : slots_.size() * 2);
}

void FlatKeyIndex::rebuild(std::size_t slot_count) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slot_count));
    mask_ = slot_count - 1;
    limit_ = std::min(slot_count / 2, MAX_KEYS);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slot_count));
    // A fresh seed at every growth: what the keys' order in the old slots might have told about
    // the old one is of no use.
    seed_ = random_odd_multiplier();
    multiplier_ = random_odd_multiplier();
    for (const Slot& slot : old) {
        if (slot.position == 0) continue;
        std::size_t at = home_of(slot.key);
        while (slots_[at].position != 0) at = (at + 1) & mask_;
        slots_[at] = slot;
    }
}

void FlatKeyIndex::remove_last_added(std::uint32_t key) {
    // Nothing was added after it, so its slot was free when it came: freeing it again leaves every
    // other key's probe sequence as it was.
    for (std::size_t at = home_of(key);; at = (at + 1) & mask_) {
        if (slots_[at].position == size_ && slots_[at].key == key) {
            slots_[at] = Slot{};
            --size_;
            return;
        }
    }
}

std::size_t FlatKeyIndex::total_displacement() const {
    std::size_t total = 0;
    for (std::size_t at = 0; at < slots_.size(); ++at) {
        if (slots_[at].position != 0) total += (at - home_of(slots_[at].key)) & mask_;
    }
    return total;
}

void FlatKeyIndex::swap(FlatKeyIndex& other) noexcept {
    std::swap(slots_, other.slots_);
    std::swap(mask_, other.mask_);
    std::swap(size_, other.size_);
    std::swap(limit_, other.limit_);
    std::swap(seed_, other.seed_);
    std::swap(multiplier_, other.multiplier_);
    std::swap(shift_, other.shift_);
}

}  // namespace marrowvale_dat::detail
