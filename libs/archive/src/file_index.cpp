#include <marrowvale_dat/file_index.hpp>

#include "random_seed.hpp"

#include <algorithm>
#include <bit>

namespace marrowvale_dat {

FileIndex::FileIndex(EntryChunks in_walk_order) : entries_(std::move(in_walk_order)) {
    if (entries_.empty()) return;
    // At most half full, so probes stay short and a free slot always ends a search.
    const std::size_t slot_count = std::bit_ceil(std::max<std::size_t>(16, entries_.size() * 2));
    slots_.assign(slot_count, 0);
    multiplier_ = detail::random_odd_multiplier();
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slot_count));
    const std::size_t mask = slot_count - 1;

    // Compacts in place: a new id moves down to the next free position, a repeated id overwrites
    // the entry that came before it. The slots are touched in random order: fetching a few
    // entries ahead hides the cache misses.
    constexpr std::size_t AHEAD = 16;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i + AHEAD < entries_.size()) {
            __builtin_prefetch(&slots_[home_of(entries_[i + AHEAD].id)]);
        }
        const DatFileEntry entry = entries_[i];
        std::size_t at = home_of(entry.id);
        while (slots_[at] != 0 && entries_[slots_[at] - 1].id != entry.id) at = (at + 1) & mask;
        if (slots_[at] != 0) {
            entries_[slots_[at] - 1] = entry;
            continue;
        }
        entries_[kept] = entry;
        slots_[at] = static_cast<std::uint32_t>(++kept);
    }
    entries_.truncate(kept);
}

const DatFileEntry* FileIndex::find(std::uint32_t id) const {
    if (entries_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = home_of(id);; at = (at + 1) & mask) {
        const std::uint32_t position = slots_[at];
        if (position == 0) return nullptr;
        const DatFileEntry& entry = entries_[position - 1];
        if (entry.id == id) return &entry;
    }
}

}  // namespace marrowvale_dat
