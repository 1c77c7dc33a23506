// SPDX-License-Identifier: MIT
#pragma once

// marrowvale.Archive: an open archive as Python sees it. It holds the shared database, or nothing
// once closed; every read takes a reference of its own with the GIL held and then reads without
// it, so any number of threads may read at once and close() never pulls the file from under them.

#include "open_database.hpp"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>

namespace marrowvale_python {

class Archive {
public:
    // `path` as the caller gave it (None for an archive in memory); `data_length` the bytes of an
    // archive in memory.
    Archive(SharedDatabase open, pybind11::object path, std::optional<std::size_t> data_length);

    // Nothing once closed. Only with the GIL held.
    const OpenDatabase* open_database() const { return open_.get(); }
    // A reference of the caller's own; ValueError once closed.
    SharedDatabase database() const;

    void close() { open_.reset(); }
    bool closed() const { return open_ == nullptr; }
    pybind11::object path() const { return path_; }

    std::size_t size() const;
    bool contains(pybind11::handle id) const;
    pybind11::object iterate(pybind11::handle self) const;
    pybind11::object entry(pybind11::handle id) const;
    pybind11::list entries(std::optional<std::uint32_t> type) const;
    pybind11::list shadowed() const;
    pybind11::list losses() const;
    pybind11::object header() const;

    pybind11::bytes read(pybind11::handle id, bool raw) const;
    std::size_t read_into(pybind11::handle id, pybind11::handle buffer, bool raw) const;
    std::size_t length(pybind11::handle id, bool raw) const;
    pybind11::object motion_table(pybind11::handle id) const;
    pybind11::list verify(unsigned jobs) const;

    std::string repr() const;

private:
    SharedDatabase open_;
    pybind11::object path_;
    std::optional<std::size_t> data_length_;
};

}  // namespace marrowvale_python
