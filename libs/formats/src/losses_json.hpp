// SPDX-License-Identifier: MIT
#pragma once

#include "indented_json.hpp"

#include <marrowvale_dat/directory_loss.hpp>

#include <span>

namespace marrowvale_formats {

// An array of {"kind", "node", "parent", "message"}, offsets as "0x00000C00", the root's parent
// null.
void append_losses(IndentedJson& json, std::span<const marrowvale_dat::DirectoryLoss> losses);

}  // namespace marrowvale_formats
