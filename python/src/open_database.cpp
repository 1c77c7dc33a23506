// SPDX-License-Identifier: MIT
#include "open_database.hpp"

#include <optional>

namespace marrowvale_python {

namespace py = pybind11;

using marrowvale_dat::DatError;
using marrowvale_dat::OpenOptions;
using marrowvale_dat::ReadPath;

// Opens archives from a path or a Python buffer and wraps the result in a shared OpenDatabase. For
// a buffer, hold() first settles who owns the bytes, and the database is then opened without the
// GIL. The holder travels with the database, and its destructor takes the GIL back before
// releasing a borrowed buffer.
ArchiveBytes::~ArchiveBytes() {
    if (!borrowed_) return;
    const py::gil_scoped_acquire gil;
    PyBuffer_Release(&view_);
}

namespace {

// The bytes of `buffer`: borrowed when read-only, else copied.
std::unique_ptr<ArchiveBytes> hold(py::handle buffer) {
    Py_buffer view{};
    if (PyObject_GetBuffer(buffer.ptr(), &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    // ArchiveBytes takes over the view and releases it in its destructor, so it must not be
    // released here as well.
    if (view.readonly != 0) return std::make_unique<ArchiveBytes>(view);
    const auto* first = static_cast<const std::uint8_t*>(view.buf);
    std::vector<std::uint8_t> copy(first, first + view.len);
    PyBuffer_Release(&view);
    return std::make_unique<ArchiveBytes>(std::move(copy));
}

}  // namespace

std::expected<SharedDatabase, DatError> open_path(const std::filesystem::path& path,
                                                  OpenRequest request) {
    // The optional lets the result be built inside the block without the GIL and outlive it.
    std::optional<std::expected<DatDatabase, DatError>> opened;
    {
        const py::gil_scoped_release release;
        opened.emplace(DatDatabase::open(
            path, {.read_path = request.mapped ? ReadPath::Mapped : ReadPath::Positional,
                   .salvage = request.salvage}));
    }
    if (!*opened) return std::unexpected(std::move(opened->error()));
    return std::make_shared<const OpenDatabase>(nullptr, std::move(**opened));
}

std::expected<SharedDatabase, DatError> open_buffer(py::handle buffer, bool salvage) {
    std::unique_ptr<ArchiveBytes> held = hold(buffer);
    std::optional<std::expected<DatDatabase, DatError>> opened;
    {
        const py::gil_scoped_release release;
        opened.emplace(DatDatabase::open_memory(held->bytes(), {.salvage = salvage}));
    }
    if (!*opened) return std::unexpected(std::move(opened->error()));
    // Moving the unique_ptr leaves the ArchiveBytes itself in place, so the span given to
    // open_memory stays valid.
    return std::make_shared<const OpenDatabase>(std::move(held), std::move(**opened));
}

}  // namespace marrowvale_python
