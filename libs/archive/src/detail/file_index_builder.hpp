// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/file_index.hpp>

namespace marrowvale_dat::detail {

// Builds indexes from the directory walk's own array, sorted in place: the walk's entries are the
// index's, never copied to a second array.
struct FileIndexBuilder {
    static FileIndex from_walk(EntryArray in_walk_order);
};

}  // namespace marrowvale_dat::detail
