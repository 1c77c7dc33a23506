// SPDX-License-Identifier: MIT
#include <marrowvale_tool/size_text.hpp>

#include <fmt/format.h>

#include <array>
#include <chrono>

namespace marrowvale_tool {

std::string human_size(std::uint64_t bytes) {
    if (bytes < 1024) return fmt::format("{}", bytes);
    constexpr std::array<char, 6> UNITS = {'K', 'M', 'G', 'T', 'P', 'E'};
    // In tenths of the unit, rounded up, so that a size is never shown smaller than it is.
    std::size_t unit = 0;
    std::uint64_t scale = 1024;
    while (unit + 1 < UNITS.size() && bytes / scale >= 1024) {
        scale *= 1024;
        ++unit;
    }
    const std::uint64_t whole = bytes / scale;
    const std::uint64_t rest = bytes % scale;
    // Tenths below 10 units, whole units above, each rounded up; 1024 units are the next unit.
    if (whole < 10) {
        std::uint64_t tenths = whole * 10 + (rest * 10 + scale - 1) / scale;
        if (tenths < 100) return fmt::format("{}.{}{}", tenths / 10, tenths % 10, UNITS[unit]);
        return fmt::format("{}{}", tenths / 10, UNITS[unit]);
    }
    const std::uint64_t units = whole + (rest != 0 ? 1 : 0);
    if (units < 1024 || unit + 1 == UNITS.size()) return fmt::format("{}{}", units, UNITS[unit]);
    return fmt::format("1.0{}", UNITS[unit + 1]);
}

std::string utc_date_time(std::uint32_t seconds) {
    using namespace std::chrono;
    const sys_seconds time{std::chrono::seconds(seconds)};
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       clock.hours().count(), clock.minutes().count(), clock.seconds().count());
}

}  // namespace marrowvale_tool
