// SPDX-License-Identifier: MIT
#pragma once

// marrowvale.Entry: one directory entry as a small immutable Python object that holds the 24-byte
// record itself and makes its fields into ints only when they are asked for. Written against the
// C API rather than as a pybind11 class: listing an archive makes one per file, and this costs an
// allocation each and no more.

#include <marrowvale_dat/file_index.hpp>

#include <pybind11/pybind11.h>

namespace marrowvale_python {

// Creates the type and adds it to `module` as Entry.
void add_entry_type(pybind11::module_& module);

// A new Entry holding `entry`; nullptr with a Python error set when memory runs out.
PyObject* new_entry(const marrowvale_dat::DatFileEntry& entry);

// The record inside `object` when it is an Entry, else nullptr.
const marrowvale_dat::DatFileEntry* entry_of(PyObject* object);

}  // namespace marrowvale_python
