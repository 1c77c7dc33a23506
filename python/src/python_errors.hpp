// SPDX-License-Identifier: MIT
#pragma once

// DatError values raised as the package's exceptions (marrowvale._errors): the class of the
// variant, the library's message as str(), the debug form, and where the error arose.

#include <marrowvale_dat/error.hpp>

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>

namespace marrowvale_python {

using marrowvale_dat::DatError;

// What an exception says beyond the error itself.
struct RaisedAs {
    // Replaces the library's message (for example the motion table reader's own words).
    std::optional<std::string> message{};
    // The file the error concerns when the error's site does not say.
    std::optional<std::uint32_t> file_id{};
    std::optional<std::uint64_t> offset{};
    // Appended to the message.
    std::string note{};
    // The archive's path, as the filename of an error that is an OSError; a PathError names its
    // own.
    pybind11::object archive_path = pybind11::none();
};

// The exception for `error`, not raised. Needs the GIL.
pybind11::object dat_error_exception(const DatError& error, const RaisedAs& as = {});

// Sets the Python exception for `error` and throws pybind11::error_already_set. Needs the GIL.
[[noreturn]] void raise_dat_error(const DatError& error, const RaisedAs& as = {});

// A failed fetch of file `id` from the archive at `archive_path`: the error as raised, its chain
// named as that file's.
[[noreturn]] void raise_fetch_error(std::uint32_t id, const DatError& error,
                                    pybind11::handle archive_path);

// ValueError("I/O operation on closed archive").
[[noreturn]] void raise_closed();

}  // namespace marrowvale_python
