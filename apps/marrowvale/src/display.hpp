// SPDX-License-Identifier: MIT
#pragma once

// How the program shows what comes from outside it, and the words it uses for errors that the
// archive library does not word itself.

#include <marrowvale_dat/error.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace marrowvale_tool {

// Outside text (a path, an argument) as one line shows it, bare: control characters, C1 ones
// too, and bytes that are not UTF-8 escaped as the common quoting escapes them (\n, \u{1b},
// \xff), and so '\' as \\, so that no text can break the line or drive the terminal.
std::string display_text(std::string_view text);
inline std::string display_path(const std::filesystem::path& path) {
    return display_text(path.native());
}

// The operating system's message for `code`.
std::string system_message(int code);

// Why file `id` could not be read: the library's words, which name the file whenever the error
// knows it; a chain read by its offset alone is named here.
std::string fetch_message(std::uint32_t id, const marrowvale_dat::DatError& error);

}  // namespace marrowvale_tool
