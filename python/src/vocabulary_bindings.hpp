// SPDX-License-Identifier: MIT
#pragma once

#include <pybind11/pybind11.h>

namespace marrowvale_python {

// Adds command_name, classify and command_names: the motion command vocabulary.
void add_vocabulary_functions(pybind11::module_& module);

}  // namespace marrowvale_python
