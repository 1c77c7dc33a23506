// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace marrowvale_dat {

// How an archive's bytes are read (OpenOptions::read_path, DatDatabase::read_path).
enum class ReadPath : std::uint8_t {
    // A read-only mapping of the whole file, every access checked against the length taken at
    // open: the fastest path, and only ever used when asked for. A file that another program
    // shrinks while it is mapped kills the process with SIGBUS when the lost pages are touched, as
    // with any mapped input: no check made at open can prevent it.
    Mapped,
    // Positional reads (one vectored read per block of a chain), the default: a file that shrinks
    // while open fails the reads past its new end with an Io error and never faults. Slower.
    Positional,
};

}  // namespace marrowvale_dat
