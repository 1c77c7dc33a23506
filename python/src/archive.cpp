// SPDX-License-Identifier: MIT
#include "archive.hpp"

#include "entry_iterator.hpp"
#include "entry_type.hpp"
#include "file_id_argument.hpp"
#include "file_reads.hpp"
#include "motion_table_dicts.hpp"
#include "motion_table_text.hpp"
#include "python_errors.hpp"

#include <marrowvale_dat/verify.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

namespace marrowvale_python {

namespace py = pybind11;

using marrowvale_dat::DatError;

namespace {

// Carries out the methods of the Python Archive class over the shared database. A method takes its
// own reference through database(), which raises once the archive is closed, turns the Python id
// into a number, finds the entry and reads. That reference keeps the database alive if another
// thread calls close() meanwhile. Long work runs with the GIL released, inside a block of its own,
// so that the GIL is held again before a result becomes a Python object or an error becomes an
// exception.
py::object new_entry_object(const DatFileEntry& entry) {
    PyObject* object = new_entry(entry);
    if (object == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(object);
}

py::list entry_list(std::span<const DatFileEntry> entries) {
    py::list list(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PyObject* object = new_entry(entries[i]);
        if (object == nullptr) throw py::error_already_set();
        // Hands the new reference to the list without a check or a count of its own, so the object
        // must not be released here. Slots not yet filled are null, which the list's destructor
        // accepts if a later entry throws.
        PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), object);
    }
    return list;
}

// Handing the GIL to a waiting thread and taking it back costs several microseconds of system
// time, more than reading a small file takes: threads reading many small files would spend more
// CPU passing the GIL to and fro than reading. Files stored in fewer bytes than this are read
// with the GIL held; longer reads, where other threads gain from running meanwhile, without it.
constexpr std::uint32_t GIL_RELEASE_BYTES = 64 * 1024;

// Releases the GIL for its lifetime when reading `entry` takes long enough to be worth it.
class ReleaseForLongReads {
public:
    explicit ReleaseForLongReads(const DatFileEntry* entry) {
        // The size compared is the stored one, even for a compressed file: 65,535 bytes keep the
        // GIL and 65,536 release it. With no entry the size is unknown, and the GIL is released.
        if (entry == nullptr || entry->size >= GIL_RELEASE_BYTES) release_.emplace();
    }

private:
    std::optional<py::gil_scoped_release> release_;
};

// The bytes of file `id`, whose entry the caller has looked up (null when it is not there), the
// GIL released when the read is long; raises the fetch's error.
std::vector<std::uint8_t> fetch_or_raise(const SharedDatabase& open, std::uint32_t id,
                                         const DatFileEntry* entry, bool raw,
                                         py::handle archive_path) {
    std::expected<std::vector<std::uint8_t>, DatError> bytes;
    {
        // The block ends before the error is looked at, because raising needs the GIL back.
        const ReleaseForLongReads release(entry);
        bytes = fetch_file(open->database, id, raw);
    }
    if (!bytes) raise_fetch_error(id, bytes.error(), archive_path);
    return std::move(*bytes);
}

// Gives a reference to the entry that find() points at, not a copy, so callers hold their
// SharedDatabase for as long as they use it.
const DatFileEntry& entry_or_raise(const OpenDatabase& open, std::uint32_t id) {
    const DatFileEntry* found = open.database.files().find(id);
    if (found == nullptr) raise_dat_error(DatError(marrowvale_dat::error::NotFound{id}));
    return *found;
}

// ValueError in the library's words for a buffer read_file finds too small.
[[noreturn]] void raise_too_small(std::uint32_t id, std::uint64_t needed, std::size_t room) {
    throw py::value_error(
        fmt::format("file 0x{:08X} needs a buffer of {} bytes, and the buffer given holds {}", id,
                    needed, room));
}

// Looks the class up by name at each use; after the first import this costs only a lookup among
// the loaded modules.
py::object records(const char* name) {
    return py::module_::import("marrowvale._records").attr(name);
}

}  // namespace

Archive::Archive(SharedDatabase open, py::object path, std::optional<std::size_t> data_length)
    : open_(std::move(open)), path_(std::move(path)), data_length_(data_length) {}

// Call this with the GIL held, as close() clears the same pointer under it. Methods keep the
// result in a local for their whole run instead of going back to open_.
SharedDatabase Archive::database() const {
    if (open_ == nullptr) raise_closed();
    return open_;
}

std::size_t Archive::size() const { return database()->database.files().size(); }

// A value that possible_file_id turns down is answered with false, not an exception; a closed
// archive still raises.
bool Archive::contains(py::handle id) const {
    const SharedDatabase open = database();
    const auto possible = possible_file_id(id);
    return possible && open->database.files().find(*possible) != nullptr;
}

py::object Archive::iterate(py::handle self) const {
    // Called only for its exception: a closed archive fails at iter() and not later, at the first
    // step.
    database();
    return new_entry_iterator(*this, self);
}

py::object Archive::entry(py::handle id) const {
    const SharedDatabase open = database();
    return new_entry_object(entry_or_raise(*open, file_id_argument(id)));
}

py::list Archive::entries(std::optional<std::uint32_t> type) const {
    const SharedDatabase open = database();
    if (!type) return entry_list(open->ascending());
    // Checked before the narrowing cast, which would turn 0x109 into 0x09 and list the wrong type.
    if (*type > 0xFF) throw py::value_error(fmt::format("a type is 0 to 0xFF, not 0x{:X}", *type));
    return entry_list(open->database.files().of_type(static_cast<std::uint8_t>(*type)));
}

py::list Archive::shadowed() const {
    const SharedDatabase open = database();
    const auto& shadowed = open->database.shadowed();
    return entry_list({shadowed.data(), shadowed.size()});
}

py::list Archive::losses() const {
    const SharedDatabase open = database();
    const py::object make = records("Loss");
    py::list losses;
    for (const marrowvale_dat::DirectoryLoss& loss : open->database.losses()) {
        const std::string_view kind = marrowvale_dat::loss_kind_name(loss.kind);
        // A parent of 0 is passed to Python as None.
        losses.append(make(py::str(kind.data(), kind.size()), loss.node,
                           loss.parent == 0 ? py::object(py::none()) : py::int_(loss.parent),
                           marrowvale_dat::error::loss_message(loss),
                           dat_error_exception(loss.error)));
    }
    return losses;
}

// The values are passed by position, so their order must match the parameters of Header in
// marrowvale._records. The version string goes over as bytes at its full size, zero bytes
// included.
py::object Archive::header() const {
    const SharedDatabase open = database();
    const marrowvale_dat::DatHeader& h = open->database.header();
    return records("Header")(
        h.magic, h.block_size, h.file_size, h.dataset, h.subset, h.free_head, h.free_tail,
        h.free_count, h.root_offset, h.new_lru, h.old_lru, h.use_lru, h.master_map_id,
        h.engine_version, h.game_version,
        py::bytes(reinterpret_cast<const char*>(h.version_string.data()), h.version_string.size()),
        h.version_minor);
}

// Takes one of two ways: raw and compressed files are fetched into a vector and copied into the
// bytes object, while a file stored uncompressed is read into it directly, which saves the copy.
py::bytes Archive::read(py::handle id, bool raw) const {
    const SharedDatabase open = database();
    const std::uint32_t file_id = file_id_argument(id);
    const DatFileEntry& entry = entry_or_raise(*open, file_id);
    if (raw || entry.is_compressed()) {
        const std::vector<std::uint8_t> bytes = fetch_or_raise(open, file_id, &entry, raw, path_);
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }
    // A stored file is gathered straight into the bytes object, which nothing else sees yet.
    auto bytes = py::reinterpret_steal<py::bytes>(
        PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(entry.size)));
    // Null means the allocation failed and Python's error is already set.
    if (!bytes) throw py::error_already_set();
    // Exactly the stored size, which is also the length of an uncompressed file. The local `bytes`
    // keeps this memory alive while the GIL is released.
    const std::span<std::uint8_t> room(
        reinterpret_cast<std::uint8_t*>(PyBytes_AS_STRING(bytes.ptr())), entry.size);
    std::expected<std::size_t, DatError> read;
    {
        const ReleaseForLongReads release(&entry);
        read = open->database.read_file(file_id, room);
    }
    if (!read) raise_fetch_error(file_id, read.error(), path_);
    return bytes;
}

std::size_t Archive::read_into(py::handle id, py::handle buffer, bool raw) const {
    const SharedDatabase open = database();
    const std::uint32_t file_id = file_id_argument(id);
    const DatFileEntry& entry = entry_or_raise(*open, file_id);
    Py_buffer view{};
    // Asks for one contiguous writable block, so view.buf and view.len describe all of it;
    // read-only objects such as bytes are refused.
    if (PyObject_GetBuffer(buffer.ptr(), &view, PyBUF_WRITABLE) != 0) {
        // As a file's readinto() says it.
        PyErr_Clear();
        throw py::type_error(
            fmt::format("read_into() argument must be a writable bytes-like object, not {}",
                        Py_TYPE(buffer.ptr())->tp_name));
    }
    // Gives the view back on every way out, exceptions included. Until then an exporter such as
    // bytearray refuses to resize, so the memory stays in place while other Python threads run.
    const std::unique_ptr<Py_buffer, void (*)(Py_buffer*)> release_view(&view, PyBuffer_Release);
    const std::span<std::uint8_t> room(static_cast<std::uint8_t*>(view.buf),
                                       static_cast<std::size_t>(view.len));
    if (raw) {
        // The stored size is known from the entry, so a short buffer is refused before anything is
        // read.
        if (entry.size > room.size()) raise_too_small(file_id, entry.size, room.size());
        const std::vector<std::uint8_t> bytes = fetch_or_raise(open, file_id, &entry, true, path_);
        std::ranges::copy(bytes, room.begin());
        return bytes.size();
    }
    std::expected<std::size_t, DatError> read;
    std::optional<std::expected<std::uint64_t, DatError>> needed;
    {
        const ReleaseForLongReads release(&entry);
        read = open->database.read_file(file_id, room);
        // Too small a buffer is the one failure that is the caller's.
        if (!read && read.error().get_if<marrowvale_dat::error::Other>() != nullptr) {
            // Asked only after a failure of that kind, and still inside the block, as it goes to
            // the archive again.
            needed = open->database.file_length(file_id);
        }
    }
    // ValueError only when the length asked for really exceeds the room. If a file of 1,000 bytes
    // fails with 600 bytes of room, the buffer is to blame; with 1,000 bytes of room, or when the
    // length cannot be had either, the failure is raised as a fetch error below.
    if (!read && needed && *needed && **needed > room.size()) {
        throw py::value_error(marrowvale_dat::error::message(read.error()));
    }
    if (!read) raise_fetch_error(file_id, read.error(), path_);
    return *read;
}

std::size_t Archive::length(py::handle id, bool raw) const {
    const SharedDatabase open = database();
    const std::uint32_t file_id = file_id_argument(id);
    const DatFileEntry& entry = entry_or_raise(*open, file_id);
    // The entry answers this without a read; only a compressed file needs its declared length
    // looked up.
    if (raw || !entry.is_compressed()) return entry.size;
    std::expected<std::uint64_t, DatError> length;
    {
        const py::gil_scoped_release release;
        length = open->database.file_length(file_id);
    }
    if (!length) raise_fetch_error(file_id, length.error(), path_);
    return static_cast<std::size_t>(*length);
}

py::object Archive::motion_table(py::handle id) const {
    const SharedDatabase open = database();
    const std::uint32_t file_id = file_id_argument(id);
    // The entry may be null here: a missing id is not refused beforehand but reported by the
    // fetch.
    const std::vector<std::uint8_t> bytes =
        fetch_or_raise(open, file_id, open->database.files().find(file_id), false, path_);
    std::expected<marrowvale_dat::file_type::motion_table::MotionTable, TableFailure> table;
    {
        // Parsing works on the local bytes and a C++ result, with no Python object involved, so it
        // can run without the GIL.
        const py::gil_scoped_release release;
        table = read_motion_table(file_id, bytes);
    }
    if (!table) {
        // Adds what the error alone may not tell: the parser's message, the file and the position
        // in it where parsing failed.
        raise_dat_error(table.error().error, {.message = table.error().message,
                                              .file_id = file_id,
                                              .offset = table.error().position,
                                              .archive_path = path_});
    }
    return motion_table_dict(*table);
}

py::list Archive::verify(unsigned jobs) const {
    const SharedDatabase open = database();
    const std::span<const DatFileEntry> ascending = open->ascending();
    marrowvale_dat::VerifyReport report;
    {
        const py::gil_scoped_release release;
        // A jobs value of 0 is raised to 1. The span of entries stays usable because `open` is
        // held to the end of the method.
        report = marrowvale_dat::verify(open->database, ascending, {.jobs = std::max(jobs, 1u)});
    }
    // A failure of the pass itself is raised, and the findings gathered so far are not returned.
    if (report.failure) raise_dat_error(*report.failure, {.archive_path = path_});
    const py::object make = records("Finding");
    py::list findings;
    for (const marrowvale_dat::Finding& finding : report.findings) {
        // A directory node is named by its offset; it concerns no file.
        py::list ids;
        // A finding about a file gives (id,) or (id, partner); one about a node leaves out its own
        // id, and the tuple is empty when it has no partner.
        if (!finding.node) ids.append(finding.id);
        if (finding.partner) ids.append(*finding.partner);
        const std::string_view kind = marrowvale_dat::finding_kind_name(finding.kind);
        findings.append(make(
            py::str(kind.data(), kind.size()), finding.damage() ? "damage" : "warning",
            finding.node.value_or(finding.id), py::tuple(ids),
            finding.offset ? py::object(py::int_(*finding.offset)) : py::none(), finding.message));
    }
    return findings;
}

// Looks at open_ directly instead of calling database(), so that a closed archive can still be
// printed. A known data length marks an archive in memory, which has no path to show.
std::string Archive::repr() const {
    if (open_ == nullptr) return "<marrowvale.Archive [closed]>";
    const std::size_t files = open_->database.files().size();
    if (data_length_) {
        return fmt::format("<marrowvale.Archive data=<{} bytes> files={}>", *data_length_, files);
    }
    return fmt::format("<marrowvale.Archive path={} files={}>", py::repr(path_).cast<std::string>(),
                       files);
}

}  // namespace marrowvale_python
