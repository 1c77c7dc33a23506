// SPDX-License-Identifier: MIT
#pragma once

#include <pybind11/pybind11.h>

namespace marrowvale_python {

// Adds Archive, and _open_path and _open_data, which the package's open() calls.
void add_archive_class(pybind11::module_& module);

}  // namespace marrowvale_python
