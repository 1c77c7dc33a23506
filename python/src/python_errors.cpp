// SPDX-License-Identifier: MIT
#include "python_errors.hpp"

#include <pybind11/pybind11.h>

#include <array>
#include <string_view>
#include <variant>

namespace marrowvale_python {

namespace py = pybind11;

using marrowvale_dat::ErrorSite;

namespace {

// The variants' names, in declaration order: the debug form begins with them, and
// marrowvale._errors picks the exception class by them.
constexpr std::array<std::string_view, std::variant_size_v<DatError::Variant>> VARIANT_NAMES{
    "Io",
    "BinRead",
    "NotFound",
    "DuplicateId",
    "DuplicateNamespacedId",
    "InvalidMagic",
    "UnsupportedVersion",
    "InvalidNamespace",
    "Corruption",
    "DecompressionFailed",
    "PathError",
    "Other"};

std::optional<std::uint32_t> file_of(const DatError& error) {
    if (const auto* missing = error.get_if<marrowvale_dat::error::NotFound>()) return missing->id;
    if (error.site().subject == ErrorSite::Subject::File) return error.site().id;
    return std::nullopt;
}

// The I/O error inside `error`, if any: its errno and message. A record that could not be read
// because the operating system refused (a directory given as the archive) has one too.
const marrowvale_dat::error::IoError* io_error_of(const DatError& error) {
    if (const auto* io = error.get_if<marrowvale_dat::error::Io>()) return &io->error;
    if (const auto* path = error.get_if<marrowvale_dat::error::PathError>()) return &path->source;
    if (const auto* read = error.get_if<marrowvale_dat::error::BinRead>()) {
        if (read->error.cause.os_code) return &read->error.cause;
    }
    return nullptr;
}

py::object optional_int(const auto& value) {
    return value ? py::object(py::int_(*value)) : py::none();
}

// Messages are UTF-8; a byte that is not would be replaced rather than fail the raise.
py::str text(std::string_view words) {
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(words.data(), static_cast<Py_ssize_t>(words.size()), "replace"));
}

}  // namespace

py::object dat_error_exception(const DatError& error, const RaisedAs& as) {
    std::string message = as.message ? *as.message : marrowvale_dat::error::message(error);
    message += as.note;
    const auto file_id = as.file_id ? as.file_id : file_of(error);
    const auto offset = as.offset ? as.offset : error.site().offset;

    py::object os_errno = py::none();
    py::object os_message = py::none();
    if (const auto* os = io_error_of(error)) {
        if (os->os_code) os_errno = py::int_(*os->os_code);
        os_message = text(os->message);
    }
    py::object filename = as.archive_path;
    if (const auto* path = error.get_if<marrowvale_dat::error::PathError>()) {
        filename = py::module_::import("os").attr("fsdecode")(py::bytes(path->path.native()));
    }

    const auto* io = error.get_if<marrowvale_dat::error::Io>();
    const bool out_of_memory =
        io != nullptr && io->error.kind == marrowvale_dat::error::IoErrorKind::OutOfMemory;

    const py::object make = py::module_::import("marrowvale._errors").attr("_from_library");
    return make(text(VARIANT_NAMES[error.value().index()]), text(message),
                text(marrowvale_dat::error::debug_string(error)), optional_int(offset),
                optional_int(file_id), os_errno, os_message, filename, out_of_memory);
}

void raise_dat_error(const DatError& error, const RaisedAs& as) {
    const py::object exception = dat_error_exception(error, as);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.ptr())), exception.ptr());
    throw py::error_already_set();
}

void raise_fetch_error(std::uint32_t id, const DatError& error, py::handle archive_path) {
    const RaisedAs as{.archive_path = py::reinterpret_borrow<py::object>(archive_path)};
    if (error.site().subject != ErrorSite::Subject::Chain) raise_dat_error(error, as);
    // A chain read by its offset alone is the file's.
    ErrorSite site = error.site();
    site.subject = ErrorSite::Subject::File;
    site.id = id;
    raise_dat_error(DatError(error.value(), site), as);
}

void raise_closed() { throw py::value_error("I/O operation on closed archive"); }

}  // namespace marrowvale_python
