// SPDX-License-Identifier: MIT
#pragma once

// Why an archive could not be opened, in words.

#include <marrowvale_dat/dat_database.hpp>

#include <cstdint>

namespace marrowvale_tool {

// The library's words for `error`, from opening an archive of `length` bytes. When `header` (as
// read from it, if it could be) cannot describe a file of that length, a note adds that the file
// is likely no archive at all: its root_offset lies past the file's end, or its block_size is
// larger than the whole file.
std::string open_failure_message(const marrowvale_dat::DatError& error,
                                 const marrowvale_dat::DatHeader* header, std::uint64_t length);

}  // namespace marrowvale_tool
