#pragma once

// Errors of the archive library told in words a person understands, with ids and offsets in
// hexadecimal. Each function gives the message of one line "marrowvale: PATH: message".

#include <marrowvale_dat/error.hpp>
#include <marrowvale_dat/file_index.hpp>
#include <marrowvale_dat/read_error.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace marrowvale_tool {

// Why the archive, `archive_length` bytes long, could not be opened.
std::string describe_open_error(const marrowvale_dat::DatError& error,
                                std::uint64_t archive_length);

// Why file `id` could not be fetched. `entry` is its directory entry, when it has one.
std::string describe_fetch_error(std::uint32_t id, const marrowvale_dat::DatFileEntry* entry,
                                 const marrowvale_dat::DatError& error,
                                 std::uint64_t archive_length);

// Why file `id`, `size` bytes once fetched, could not be read as a motion table; `position` is
// where the read that failed began.
std::string describe_table_error(std::uint32_t id, const marrowvale_dat::ReadError& error,
                                 std::uint64_t size, std::uint64_t position);

// A path as one line shows it: control characters escaped as \xNN, so that no path can break
// the line or drive the terminal.
std::string display_path(const std::filesystem::path& path);

// The operating system's message for `code`.
std::string system_message(int code);

}  // namespace marrowvale_tool
