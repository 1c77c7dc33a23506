// SPDX-License-Identifier: MIT
#pragma once

#include "mapped_file.hpp"

#include <filesystem>

namespace marrowvale_bench {

// The bare directory walk with its reads batched through io_uring: before a node is needed, the
// first block of it and of the nodes next on the stack (up to 64) go to the kernel in one
// submission, then the blocks those point to in the next, so a group of sibling nodes costs one
// submission per block of a node instead of one system call per block. Throws std::runtime_error
// when the file cannot be opened or io_uring cannot be set up.
WalkResult walk_directory_uring(const std::filesystem::path& path);

}  // namespace marrowvale_bench
