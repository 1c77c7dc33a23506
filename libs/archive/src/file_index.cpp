#include <marrowvale_dat/file_index.hpp>

#include "random_seed.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>
#include <utility>

namespace marrowvale_dat {

FileIndex::FileIndex(EntryChunks in_walk_order) : entries_(std::move(in_walk_order)) {
    if (entries_.empty()) return;
    // At most half full, so probes stay short and a free slot always ends a search.
    const std::size_t slot_count = std::bit_ceil(std::max<std::size_t>(16, entries_.size() * 2));
    slots_.reset(static_cast<std::uint32_t*>(std::calloc(slot_count, sizeof(std::uint32_t))));
    if (slots_ == nullptr) throw std::bad_alloc();
    slot_mask_ = slot_count - 1;
    multiplier_ = detail::random_odd_multiplier();
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slot_count));
    const std::size_t mask = slot_mask_;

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

FileIndex::FileIndex(const FileIndex& other)
    : entries_(other.entries_),
      slot_mask_(other.slot_mask_),
      multiplier_(other.multiplier_),
      shift_(other.shift_) {
    if (other.slots_ == nullptr) return;
    const std::size_t slot_count = slot_mask_ + 1;
    slots_.reset(static_cast<std::uint32_t*>(std::malloc(slot_count * sizeof(std::uint32_t))));
    if (slots_ == nullptr) throw std::bad_alloc();
    std::copy_n(other.slots_.get(), slot_count, slots_.get());
}

FileIndex& FileIndex::operator=(const FileIndex& other) {
    if (this != &other) {
        FileIndex copy(other);
        *this = std::move(copy);
    }
    return *this;
}

const DatFileEntry* FileIndex::find(std::uint32_t id) const {
    if (entries_.empty()) return nullptr;
    const std::size_t mask = slot_mask_;
    for (std::size_t at = home_of(id);; at = (at + 1) & mask) {
        const std::uint32_t position = slots_[at];
        if (position == 0) return nullptr;
        const DatFileEntry& entry = entries_[position - 1];
        if (entry.id == id) return &entry;
    }
}

}  // namespace marrowvale_dat
