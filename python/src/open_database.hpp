// SPDX-License-Identifier: MIT
#pragma once

// An open archive as the module shares it: the database, and the bytes it reads when it was
// opened from memory. An Archive holds one reference and every read in flight another, so that
// closing the Archive while other threads read only drops its own: the last reference closes the
// file, or lets the bytes go.

#include <marrowvale_dat/dat_database.hpp>

#include <pybind11/pybind11.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace marrowvale_python {

using marrowvale_dat::DatDatabase;
using marrowvale_dat::DatFileEntry;

// The bytes of an archive opened from memory: a read-only Python buffer, borrowed (the exporter
// keeps it alive and may not resize it while it is held), or a copy of a writable one. A borrowed
// buffer is released with the GIL held, whichever thread drops the last reference.
class ArchiveBytes {
public:
    explicit ArchiveBytes(const Py_buffer& borrowed) : view_(borrowed), borrowed_(true) {}
    explicit ArchiveBytes(std::vector<std::uint8_t> copy) : copy_(std::move(copy)) {}
    ArchiveBytes(const ArchiveBytes&) = delete;
    ArchiveBytes& operator=(const ArchiveBytes&) = delete;
    ~ArchiveBytes();

    std::span<const std::uint8_t> bytes() const {
        if (!borrowed_) return copy_;
        return {static_cast<const std::uint8_t*>(view_.buf), static_cast<std::size_t>(view_.len)};
    }

private:
    Py_buffer view_{};
    bool borrowed_ = false;
    std::vector<std::uint8_t> copy_;
};

class OpenDatabase {
public:
    OpenDatabase(std::unique_ptr<ArchiveBytes> held, DatDatabase opened)
        : bytes(std::move(held)), database(std::move(opened)) {}

    // What an archive opened from memory reads: declared first, released last.
    const std::unique_ptr<ArchiveBytes> bytes;
    const DatDatabase database;

    // The index's entries by ascending id.
    std::span<const DatFileEntry> ascending() const { return database.files().entries(); }
};

using SharedDatabase = std::shared_ptr<const OpenDatabase>;

struct OpenRequest {
    bool salvage = false;
    bool mapped = false;
};

// Opens the archive at `path`; the GIL is released while it is read.
std::expected<SharedDatabase, marrowvale_dat::DatError> open_path(const std::filesystem::path& path,
                                                                  OpenRequest request);

// Opens an archive held in `buffer` (any object with the buffer protocol). A read-only buffer is
// borrowed for the archive's life; a writable one is copied, so that changing it later changes
// nothing in the archive. The GIL is released while the archive is read.
std::expected<SharedDatabase, marrowvale_dat::DatError> open_buffer(pybind11::handle buffer,
                                                                    bool salvage);

}  // namespace marrowvale_python
