// SPDX-License-Identifier: MIT
#include "file_id_argument.hpp"

#include "entry_type.hpp"

#include <fmt/format.h>

namespace marrowvale_python {

namespace py = pybind11;

namespace {

// Turns what a Python caller passed as a file id into a 32-bit number. Both entry points try an
// Entry first and then an int through id_of_int; they differ in what a bad value does, since
// file_id_argument raises and possible_file_id returns nothing.
constexpr unsigned long long MAX_ID = 0xFFFFFFFF;

// The int's value if it fits 32 bits unsigned; nothing (no error left set) otherwise.
std::optional<std::uint32_t> id_of_int(PyObject* number) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number, &overflow);
    // The sign is tested before the cast, which would make -1 a huge number. 0x100000000 fits a
    // long long and is stopped by MAX_ID.
    if (overflow != 0 || value < 0 || static_cast<unsigned long long>(value) > MAX_ID) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::uint32_t file_id_argument(py::handle argument) {
    if (const auto* entry = entry_of(argument.ptr())) return entry->id;
    if (!PyLong_Check(argument.ptr())) {
        throw py::type_error(fmt::format("a file id is an int or an Entry, not {}",
                                         Py_TYPE(argument.ptr())->tp_name));
    }
    if (const auto id = id_of_int(argument.ptr())) return *id;
    PyErr_Format(PyExc_OverflowError, "file id %R is outside 0 to 0xFFFFFFFF", argument.ptr());
    // Carries the OverflowError just set across the C++ frames.
    throw py::error_already_set();
}

std::optional<std::uint32_t> possible_file_id(py::handle argument) {
    if (const auto* entry = entry_of(argument.ptr())) return entry->id;
    if (!PyLong_Check(argument.ptr())) return std::nullopt;
    return id_of_int(argument.ptr());
}

}  // namespace marrowvale_python
