// SPDX-License-Identifier: MIT
#pragma once

// Why an archive could not be opened, in words.

#include <marrowvale_dat/dat_database.hpp>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace marrowvale_tool {

// Why the file at `path`, of `metadata`, is refused before a byte of it is read: it is neither a
// regular file nor a folder ("not a regular file (a character device)"), or it is a file that the
// kernel makes as it is read, as under /proc, whose length says nothing of what its reads give.
// Nothing when it may be opened; a folder is, and its first read fails.
std::optional<std::string> refusal_before_reading(const std::filesystem::path& path,
                                                  const struct stat& metadata);
// The same of the file open at `descriptor`, whose fstat gave `metadata`.
std::optional<std::string> refusal_before_reading(int descriptor, const struct stat& metadata);

// What in `header` cannot fit a file of `length` bytes, if anything: its root_offset lies past the
// file's end, or its block_size is larger than the whole file. Such a header describes no archive
// of this kind, or is damaged.
std::optional<std::string> header_misfit(const marrowvale_dat::DatHeader& header,
                                         std::uint64_t length);

// The library's words for `error`, from opening an archive of `length` bytes. When `header` (as
// read from it, if it could be) cannot describe a file of that length, a note adds that the file
// is likely no archive at all, and why.
std::string open_failure_message(const marrowvale_dat::DatError& error,
                                 const marrowvale_dat::DatHeader* header, std::uint64_t length);

}  // namespace marrowvale_tool
