// SPDX-License-Identifier: MIT
#pragma once

// The archive header's fields as info shows them, in its text and its JSON alike.

#include <marrowvale_formats/export.hpp>

#include <marrowvale_dat/dat_database.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace marrowvale_formats {

// The header's numbers before version_string, in file order, by name.
MARROWVALE_FORMATS_EXPORT std::array<std::pair<std::string_view, std::uint32_t>, 15>
header_numbers_before_version(const marrowvale_dat::DatHeader& header);

// The version string's 16 raw bytes in hexadecimal ("41 43 ..."), and as text with "." for each
// byte that is not printable ASCII.
struct VersionString {
    std::string hex;
    std::string text;
};
MARROWVALE_FORMATS_EXPORT VersionString version_string(const std::array<std::uint8_t, 16>& bytes);

}  // namespace marrowvale_formats
