// SPDX-License-Identifier: MIT
#include <marrowvale_selections/file_name.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace marrowvale_selections {

// Builds the name and relative path of a file from its id, and reads an id back from such a name.
// The writers pad with zeros to a fixed width, which is the width the reader insists on.
std::string type_folder_name(std::uint8_t type) { return fmt::format("{:02X}", type); }

std::string file_name(std::uint32_t id) { return fmt::format("{:08X}{}", id, FILE_NAME_SUFFIX); }

std::filesystem::path file_path(std::uint32_t id) {
    // The high byte picks the folder: 0x09000001 >> 24 is 0x09, giving 09/09000001.bin.
    return std::filesystem::path(type_folder_name(static_cast<std::uint8_t>(id >> 24))) /
           file_name(id);
}

std::optional<std::uint32_t> id_of_file_name(std::string_view name) {
    if (!name.ends_with(FILE_NAME_SUFFIX)) return std::nullopt;
    name.remove_suffix(FILE_NAME_SUFFIX.size());
    const bool all_hex = std::ranges::all_of(
        name, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (name.size() != FILE_NAME_DIGITS || !all_hex) return std::nullopt;
    std::uint32_t id = 0;
    std::from_chars(name.data(), name.data() + name.size(), id, 16);
    return id;
}

}  // namespace marrowvale_selections
