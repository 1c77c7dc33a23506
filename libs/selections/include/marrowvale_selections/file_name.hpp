// SPDX-License-Identifier: MIT
#pragma once

// The name a file of the archive has outside it, TT/XXXXXXXX.bin: a folder for its type, then its
// id, both in upper-case hexadecimal. extract writes files so, and an id may be given so.

#include <marrowvale_selections/export.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace marrowvale_selections {

inline constexpr std::size_t FILE_NAME_DIGITS = 8;
inline constexpr std::string_view FILE_NAME_SUFFIX = ".bin";

// "09": the folder of the files of type 0x09.
MARROWVALE_SELECTIONS_EXPORT std::string type_folder_name(std::uint8_t type);

// "09000001.bin".
MARROWVALE_SELECTIONS_EXPORT std::string file_name(std::uint32_t id);

// "09/09000001.bin": the file's place below the folder files are written to.
MARROWVALE_SELECTIONS_EXPORT std::filesystem::path file_path(std::uint32_t id);

// The id of a file name, exactly 8 hexadecimal digits of either case and ".bin"; nothing for any
// other name.
MARROWVALE_SELECTIONS_EXPORT std::optional<std::uint32_t> id_of_file_name(std::string_view name);

}  // namespace marrowvale_selections
