// SPDX-License-Identifier: MIT
#pragma once

// The iterator over an archive's entries: an Entry per step, by ascending id, from the index
// itself (nothing is copied up front). It holds the Archive it came from, and fails with
// ValueError once that is closed, as a file's iterator does.

#include <pybind11/pybind11.h>

namespace marrowvale_python {

class Archive;

void add_entry_iterator_type(pybind11::module_& module);

// A new iterator over `archive`, which `owner` (the Python object of `archive`) keeps alive.
pybind11::object new_entry_iterator(const Archive& archive, pybind11::handle owner);

}  // namespace marrowvale_python
