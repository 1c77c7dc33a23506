#include <marrowvale_dat/file_index.hpp>

#include <bit>

namespace marrowvale_dat {

namespace {

constexpr std::size_t MIN_CAPACITY = 16;

}  // namespace

// Fibonacci hashing spreads ids that differ only in low or high bits (a real archive's ids are
// dense runs within each file type) over the whole table.
std::size_t FileIndex::slot_of(std::uint32_t id) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >>
                                    (32 + shift_));
}

const DatFileEntry* FileIndex::find(std::uint32_t id) const {
    if (size_ == 0) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = slot_of(id);; slot = (slot + 1) & mask) {
        if (used_[slot] == 0) return nullptr;
        if (slots_[slot].id == id) return &slots_[slot];
    }
}

void FileIndex::insert_or_assign(const DatFileEntry& entry) {
    // At most half full, so probes stay short and a free slot always ends a search.
    if ((size_ + 1) * 2 > slots_.size()) rehash(std::max(MIN_CAPACITY, slots_.size() * 2));
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = slot_of(entry.id);
    while (used_[slot] != 0 && slots_[slot].id != entry.id) slot = (slot + 1) & mask;
    if (used_[slot] == 0) {
        used_[slot] = 1;
        ++size_;
    }
    slots_[slot] = entry;
}

void FileIndex::reserve(std::size_t count) {
    const std::size_t capacity = std::bit_ceil(std::max(MIN_CAPACITY, count * 2));
    if (capacity > slots_.size()) rehash(capacity);
}

void FileIndex::rehash(std::size_t capacity) {
    std::vector<DatFileEntry> old_slots(capacity);
    std::vector<std::uint8_t> old_used(capacity, 0);
    old_slots.swap(slots_);
    old_used.swap(used_);
    shift_ = 32 - static_cast<unsigned>(std::countr_zero(capacity));
    const std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < old_slots.size(); ++i) {
        if (old_used[i] == 0) continue;
        std::size_t slot = slot_of(old_slots[i].id);
        while (used_[slot] != 0) slot = (slot + 1) & mask;
        used_[slot] = 1;
        slots_[slot] = old_slots[i];
    }
}

}  // namespace marrowvale_dat
