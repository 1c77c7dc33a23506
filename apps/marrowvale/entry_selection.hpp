#pragma once

#include <marrowvale_dat/file_index.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace marrowvale_tool {

// The index's entries in ascending id order, only those of `type` when one is given.
std::vector<marrowvale_dat::DatFileEntry> entries_by_id(const marrowvale_dat::FileIndex& files,
                                                        std::optional<std::uint8_t> type = {});

}  // namespace marrowvale_tool
