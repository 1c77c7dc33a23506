/*
 * Copies the index's entries into a vector, filtered by type if asked, and sorts the copy by id.
 */
#include <entry_selection.hpp>

#include <file_id.hpp>

#include <algorithm>

namespace marrowvale_tool {

std::vector<marrowvale_dat::DatFileEntry> entries_by_id(const marrowvale_dat::FileIndex& files,
                                                        std::optional<std::uint8_t> type) {
    std::vector<marrowvale_dat::DatFileEntry> entries;
    // Reserves for the whole index, which is more than a filtered list may need but avoids
    // reallocation.
    entries.reserve(files.size());
    for (const marrowvale_dat::DatFileEntry& entry : files) {
        if (!type || type_of(entry.id) == *type) entries.push_back(entry);
    }
    std::ranges::sort(entries, {}, &marrowvale_dat::DatFileEntry::id);
    return entries;
}

}  // namespace marrowvale_tool
