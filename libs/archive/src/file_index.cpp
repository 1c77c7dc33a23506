#include <marrowvale_dat/file_index.hpp>

#include "random_seed.hpp"

#include <algorithm>
#include <bit>

namespace marrowvale_dat {

FileIndex::FileIndex(std::vector<DatFileEntry> in_walk_order) : entries_(std::move(in_walk_order)) {
    if (entries_.empty()) return;
    // At most half full, so probes stay short and a free slot always ends a search.
    const std::size_t slot_count = std::bit_ceil(std::max<std::size_t>(16, entries_.size() * 2));
    slots_.assign(slot_count, Slot{});
    multiplier_ = detail::random_odd_multiplier();
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slot_count));

    // Compacts in place: a new id moves down to the next free position, a repeated id overwrites
    // the entry that came before it.
    // The slots are touched in random order: fetching a few entries ahead hides the cache misses.
    constexpr std::size_t AHEAD = 16;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i + AHEAD < entries_.size()) __builtin_prefetch(&slots_[home_of(entries_[i + AHEAD].id)]);
        Slot& slot = slot_for(entries_[i].id);
        if (slot.position != 0) {
            entries_[slot.position - 1] = entries_[i];
            continue;
        }
        entries_[kept] = entries_[i];
        slot = {entries_[i].id, static_cast<std::uint32_t>(++kept)};
    }
    entries_.resize(kept);
}

std::size_t FileIndex::home_of(std::uint32_t id) const {
    return static_cast<std::size_t>((id * multiplier_) >> shift_);
}

// The slot holding `id`, or the free slot where it belongs.
FileIndex::Slot& FileIndex::slot_for(std::uint32_t id) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = home_of(id);
    while (slots_[at].position != 0 && slots_[at].id != id) at = (at + 1) & mask;
    return slots_[at];
}

const DatFileEntry* FileIndex::find(std::uint32_t id) const {
    if (entries_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = home_of(id);; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.position == 0) return nullptr;
        if (slot.id == id) return &entries_[slot.position - 1];
    }
}

}  // namespace marrowvale_dat
