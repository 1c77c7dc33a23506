// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/io_error.hpp>
#include <marrowvale_dat/read_error.hpp>

#include <cstdint>
#include <string>

namespace marrowvale_dat::error {

// "1 byte", "1221 bytes".
std::string bytes_words(std::uint64_t count);

// The operating system's message for an error it raised, else the reader's own.
std::string io_words(const IoError& io);

// " while parsing field 'y' in Vector3 (in field 'velocity' in MotionData)": the field that ran
// out, then the fields around it, innermost first; empty without frames.
std::string where_it_failed(const ReadError& read);

}  // namespace marrowvale_dat::error
