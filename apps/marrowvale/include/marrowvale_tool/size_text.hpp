// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace marrowvale_tool {

// A size as people read it, in powers of 1024 rounded up as `ls -h` does: "999", "1.5K", "15K",
// "2.3M", "4.0G".
std::string human_size(std::uint64_t bytes);

// Seconds since 1970 as a UTC date and time in ISO 8601: "2021-05-13T17:03:12Z".
std::string utc_date_time(std::uint32_t seconds);

}  // namespace marrowvale_tool
