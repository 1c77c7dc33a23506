#pragma once

#include <marrowvale_dat/io_error.hpp>

#include <cstdint>
#include <expected>
#include <span>

namespace marrowvale_dat::detail {

// Reads exactly out.size() bytes at `offset` without moving the descriptor's file position:
// continues short reads, repeats interrupted ones, and fails with "failed to fill whole buffer"
// when the file ends first.
std::expected<void, error::IoError> read_exact_at(int fd, std::uint64_t offset,
                                                  std::span<std::uint8_t> out);

// Reads up to out.size() bytes at `offset`, stopping early only at the end of the file; returns
// how many bytes were read.
std::expected<std::size_t, error::IoError> read_up_to_at(int fd, std::uint64_t offset,
                                                         std::span<std::uint8_t> out);

}  // namespace marrowvale_dat::detail
