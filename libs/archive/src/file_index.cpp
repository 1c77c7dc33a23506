#include <marrowvale_dat/file_index.hpp>

#include "random_seed.hpp"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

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
    // the entry that came before it, which is then shadowed. The slots are touched in random
    // order: fetching a few entries ahead hides the cache misses.
    constexpr std::size_t AHEAD = 16;
    std::size_t kept = 0;
    // Where in the walk each kept entry stood, so that the shadowed ones can be put back in walk
    // order. Until an id repeats, that is the kept position itself: made only at the first repeat.
    std::vector<std::uint32_t> walk_position;
    std::vector<std::pair<std::uint32_t, DatFileEntry>> replaced;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i + AHEAD < entries_.size()) {
            __builtin_prefetch(&slots_[home_of(entries_[i + AHEAD].id)]);
        }
        const DatFileEntry entry = entries_[i];
        std::size_t at = home_of(entry.id);
        while (slots_[at] != 0 && entries_[slots_[at] - 1].id != entry.id) at = (at + 1) & mask;
        if (slots_[at] != 0) {
            const std::size_t earlier = slots_[at] - 1;
            if (walk_position.empty()) {
                walk_position.reserve(entries_.size() - (i - kept));
                for (std::size_t k = 0; k < kept; ++k) {
                    walk_position.push_back(static_cast<std::uint32_t>(k));
                }
            }
            replaced.emplace_back(walk_position[earlier], entries_[earlier]);
            walk_position[earlier] = static_cast<std::uint32_t>(i);
            entries_[earlier] = entry;
            continue;
        }
        entries_[kept] = entry;
        if (!walk_position.empty()) walk_position.push_back(static_cast<std::uint32_t>(i));
        slots_[at] = static_cast<std::uint32_t>(++kept);
    }
    entries_.truncate(kept);

    if (replaced.empty()) return;
    std::sort(replaced.begin(), replaced.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    shadowed_.reserve(replaced.size());
    for (const auto& walked : replaced) shadowed_.push_back(walked.second);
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
