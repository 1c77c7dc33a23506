// SPDX-License-Identifier: MIT
#include <marrowvale_common/entry_exists.hpp>

#include <sys/stat.h>

namespace marrowvale_common {

// One stat call decides: only its return code is used, and the metadata it fills in is dropped.
bool entry_exists(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

}  // namespace marrowvale_common
