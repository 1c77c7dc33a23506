// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace marrowvale_tool {

// A decimal number as the command line gives it (a count, never an id): digits only, no sign,
// no spaces, no suffix; values past `most` are refused.
std::optional<std::uint32_t> parse_number(std::string_view text, std::uint32_t most);

}  // namespace marrowvale_tool
