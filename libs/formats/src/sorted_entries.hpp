// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace marrowvale_formats {

// A map's entries in ascending key order, as (key, pointer to value): the table's maps have no
// order of their own. The pointers stay valid while the map is unchanged.
template <class Value, class Map>
std::vector<std::pair<std::uint32_t, const Value*>> sorted_entries(const Map& map) {
    std::vector<std::pair<std::uint32_t, const Value*>> entries;
    entries.reserve(map.size());
    for (const auto& [key, value] : map) entries.emplace_back(key, &value);
    std::ranges::sort(entries, {}, &std::pair<std::uint32_t, const Value*>::first);
    return entries;
}

}  // namespace marrowvale_formats
