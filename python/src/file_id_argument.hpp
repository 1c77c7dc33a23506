// SPDX-License-Identifier: MIT
#pragma once

// The id a caller names a file with: an int from 0 to 0xFFFFFFFF, or an Entry.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>

namespace marrowvale_python {

// The id `argument` names; TypeError for anything but an int or an Entry, OverflowError for an
// int outside 32 bits.
std::uint32_t file_id_argument(pybind11::handle argument);

// The same, without raising: nothing when `argument` names no possible id (for `in`).
std::optional<std::uint32_t> possible_file_id(pybind11::handle argument);

}  // namespace marrowvale_python
