// SPDX-License-Identifier: MIT
// marrowvale._marrowvale: the native half of the package marrowvale. Its Python half
// (marrowvale/__init__.py) re-exports what is public here and adds open() and the exceptions.

#include "archive_bindings.hpp"
#include "entry_iterator.hpp"
#include "entry_type.hpp"
#include "vocabulary_bindings.hpp"

#include <pybind11/pybind11.h>

PYBIND11_MODULE(_marrowvale, module) {
    module.doc() = "The native module of the package marrowvale; use the package.";
    // Docstrings give their own signatures, in Python's words rather than pybind11's.
    pybind11::options options;
    options.disable_function_signatures();
    module.attr("__version__") = MARROWVALE_VERSION;
    marrowvale_python::add_entry_type(module);
    marrowvale_python::add_entry_iterator_type(module);
    marrowvale_python::add_archive_class(module);
    marrowvale_python::add_vocabulary_functions(module);
}
