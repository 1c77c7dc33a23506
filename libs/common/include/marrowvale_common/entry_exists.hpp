// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_common/export.hpp>

#include <filesystem>

namespace marrowvale_common {

// Something exists at the path: any kind of entry whose metadata can be queried, following
// symbolic links, so a dangling link counts as nothing. Any failure counts as absence.
MARROWVALE_COMMON_EXPORT bool entry_exists(const std::filesystem::path& path);

}  // namespace marrowvale_common
