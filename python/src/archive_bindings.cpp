// SPDX-License-Identifier: MIT
// marrowvale.Archive as Python sees it, and the two ways the package's open() makes one.

#include "archive_bindings.hpp"

#include "archive.hpp"
#include "python_errors.hpp"

#include <marrowvale_selections/archive_location.hpp>

#include <pybind11/stl.h>

namespace marrowvale_python {

namespace py = pybind11;

namespace {

// Binds the Archive class and the module functions that open one. _open_path and _open_data open a
// database from a path or a buffer and wrap it in an Archive, raising before any Archive exists if
// that fails; _locate_archive only chooses a path and leaves the opening to its caller. Paths
// cross as os.fsencode bytes, so a file name that is not valid text keeps its exact bytes. The 64
// KiB in the class docstring repeats GIL_RELEASE_BYTES in archive.cpp and must change with it.
constexpr const char* ARCHIVE_DOC =
    R"(An open archive: its header, the index of its files, a read-only handle.

Made by marrowvale.open(). Use it in a with statement, or call close().
Entries come by ascending id; ids are ints (0x09000001), and an Entry
may stand for its id wherever one is taken. Any number of threads may
read from one archive at once: reads of files of 64 KiB or more release
the GIL (shorter ones take less time than handing it over). Closing it while
other threads read lets their reads finish; anything asked of it after
that raises ValueError, as a closed file does.)";

// Takes the bytes as they are, with no decoding step that could fail or alter the name.
std::filesystem::path path_of(const py::bytes& encoded) {
    return std::filesystem::path(static_cast<std::string>(encoded));
}

// Opens the archive at `encoded` (os.fsencode of `given`); `note` is added to the message of a
// path that cannot be opened (where the path came from).
Archive open_path_archive(py::object given, const py::bytes& encoded, bool salvage, bool mapped,
                          const std::string& note) {
    auto opened = open_path(path_of(encoded), {.salvage = salvage, .mapped = mapped});
    if (!opened) {
        // The note tells where the path came from, which helps only when the path itself is at
        // fault; for other errors, such as a damaged archive, it is left empty.
        const bool is_path_error =
            opened.error().get_if<marrowvale_dat::error::PathError>() != nullptr;
        raise_dat_error(opened.error(),
                        {.note = is_path_error ? note : std::string(), .archive_path = given});
    }
    // Reached only on success, since raise_dat_error throws. The empty data length makes repr()
    // show the path.
    return Archive(std::move(*opened), std::move(given), std::nullopt);
}

// The archive open() reads by the programs' rule, from `given` (os.fsencode of the path given, or
// None): the path chosen, as os.fsencode gives it, and which place named it.
py::tuple locate_archive(const std::optional<py::bytes>& given) {
    using marrowvale_selections::ArchiveSource;
    // None stays an absent value and does not become an empty path, so the rule can tell "no path
    // given" from a path.
    std::optional<std::filesystem::path> given_path;
    if (given) given_path = path_of(*given);
    const marrowvale_selections::ArchiveLocation location =
        marrowvale_selections::locate_archive(given_path);
    // Stands for each source other than the two tested below. The three strings are what the
    // Python side receives, so changing one changes what it must compare with.
    const char* source = "given";
    if (location.source == ArchiveSource::Variable) source = "variable";
    if (location.source == ArchiveSource::WorkingFolder) source = "working folder";
    // The native form is the path's own bytes, so what comes back can be handed to _open_path
    // unchanged.
    return py::make_tuple(py::bytes(location.path.native()), source);
}

// Opens an archive held in a Python buffer. It has no path, so the Archive gets None, and its
// length is kept for repr().
Archive open_data_archive(py::handle data, bool salvage) {
    auto opened = open_buffer(data, salvage);
    if (!opened) raise_dat_error(opened.error());
    // nbytes counts bytes where len() would count items: an array of 10 four-byte integers has
    // length 10 but 40 bytes.
    const auto length =
        py::memoryview(py::reinterpret_borrow<py::object>(data)).attr("nbytes").cast<std::size_t>();
    return Archive(std::move(*opened), py::none(), length);
}

// Docstrings begin with the signature, as the standard library's do (the module turns
// pybind11's own signatures off), and keep to 72 columns for help().
constexpr const char* CLOSE_DOC = R"(close() -> None

Closes the archive. Reads in flight on other threads finish first;
closing twice does nothing.)";

constexpr const char* ENTRY_DOC = R"(entry(id) -> Entry

The entry of file `id` (an int, or an Entry); NotFound, a KeyError,
when no file has it.)";

// The range of `type` given here is the one Archive::entries enforces with ValueError.
constexpr const char* ENTRIES_DOC = R"(entries(*, type=None) -> list[Entry]

The entries by ascending id; with `type` (0 to 0xFF), only the files
of that type: those whose id's high byte it is.)";

constexpr const char* READ_DOC = R"(read(id, *, raw=False) -> bytes

The bytes of file `id`, decompressed when it is stored compressed;
with raw=True, as stored. NotFound when no file has the id; another
DatError when the archive is damaged there.)";

// The length named is the stored size with raw=True, and otherwise comes from the library's own
// message.
constexpr const char* READ_INTO_DOC = R"(read_into(id, buffer, *, raw=False) -> int

Reads file `id` into the start of `buffer`, a writable bytes-like
object, and returns its length. ValueError, naming the length needed,
when the buffer is too small.)";

// Archive::length answers from the entry for raw and uncompressed files, so only a compressed file
// can fail here for damage in its data.
constexpr const char* LENGTH_DOC = R"(length(id, *, raw=False) -> int

The room read_into(id, buffer, raw=raw) needs: the stored size, or
for a compressed file the length its stream declares, which is what
read() returns unless the stream is damaged and ends early.)";

constexpr const char* MOTION_TABLE_DOC = R"(motion_table(id) -> dict

Motion table `id` as the tool's JSON gives it (marrowvale
motion-table ID --format json), in dicts and lists: ids as ints,
their names as str or None, floats as float (NaN and infinities
too). BinReadError when the file is not a motion table that can be
read.)";

// The default of 1 is repeated in the binding below, and the two must agree.
constexpr const char* VERIFY_DOC = R"(verify(*, jobs=1) -> list[Finding]

Reads every file in one pass, decompresses the compressed ones and
parses every motion table (type 0x09), as the tool's verify does.
Returns what it found, by ascending id: damage (kinds 'failed',
'refused', 'motion table', and 'directory node' for a node that
overlaps another, which comes first) and warnings ('alias',
'shadowed'); an empty list for a sound archive. `jobs` threads decompress and parse
beside the one that reads. The losses of a salvage open are not
findings: see losses.)";

constexpr const char* LOSSES_DOC =
    R"(What an open with salvage=True passed over in a damaged directory:
a list of Loss, in the order the walk met them. Empty for a sound
directory, and for an archive opened without salvage (which fails
instead).)";

}  // namespace

// Adds the class and the opening functions to the module. Arguments after py::kw_only() must be
// named, so read(id, True) is a TypeError and only read(id, raw=True) asks for stored bytes.
void add_archive_class(py::module_& module) {
    py::class_<Archive> archive(module, "Archive", ARCHIVE_DOC);
    // Shows the class under the public package's name in help() and in its repr, instead of under
    // the extension module that defines it.
    archive.attr("__module__") = "marrowvale";
    // Returns the very object it was given, so the name after "as" is the same archive and not a
    // second one.
    archive.def("__enter__", [](py::object self) { return self; })
        .def("__exit__",
             [](Archive& opened, const py::args&) {
                 // Closes whether or not the block raised. Returning false lets an exception from
                 // the block carry on to the caller.
                 opened.close();
                 return false;
             })
        .def("close", &Archive::close, CLOSE_DOC)
        .def_property_readonly("closed", &Archive::closed, "True once the archive is closed.")
        .def_property_readonly("path", &Archive::path,
                               "The path the archive was opened from, as given;\n"
                               "None for an archive opened from memory.")
        .def_property_readonly("header", &Archive::header,
                               "The archive's fixed header: a Header of named ints,\n"
                               "version_string as 16 bytes.")
        .def_property_readonly("shadowed", &Archive::shadowed,
                               "Entries that a later entry with the same id hides, in\n"
                               "the order the directory lists them: a list of Entry.")
        .def_property_readonly("losses", &Archive::losses, LOSSES_DOC)
        .def("__len__", &Archive::size)
        .def("__contains__", &Archive::contains, py::arg("id"))
        .def("__iter__", [](py::object self) { return self.cast<const Archive&>().iterate(self); })
        .def("__repr__", &Archive::repr)
        .def("entry", &Archive::entry, py::arg("id"), ENTRY_DOC)
        .def("entries", &Archive::entries, py::kw_only(), py::arg("type") = py::none(), ENTRIES_DOC)
        .def("read", &Archive::read, py::arg("id"), py::kw_only(), py::arg("raw") = false, READ_DOC)
        .def("read_into", &Archive::read_into, py::arg("id"), py::arg("buffer"), py::kw_only(),
             py::arg("raw") = false, READ_INTO_DOC)
        .def("length", &Archive::length, py::arg("id"), py::kw_only(), py::arg("raw") = false,
             LENGTH_DOC)
        .def("motion_table", &Archive::motion_table, py::arg("id"), MOTION_TABLE_DOC)
        .def("verify", &Archive::verify, py::kw_only(), py::arg("jobs") = 1, VERIFY_DOC);

    // The argument names belong to the interface, since the Python side can pass them by keyword.
    // The Archive returned by value is moved into a new Python object, which then owns it.
    module.def("_open_path", &open_path_archive, py::arg("given"), py::arg("encoded"),
               py::arg("salvage"), py::arg("mapped"), py::arg("note"));
    module.def("_open_data", &open_data_archive, py::arg("data"), py::arg("salvage"));
    module.def("_locate_archive", &locate_archive, py::arg("given"));
    // Copied from the C++ constant, so Python code can name the variable without spelling it a
    // second time.
    module.attr("_ARCHIVE_VARIABLE") = std::string(marrowvale_selections::ARCHIVE_VARIABLE);
}

}  // namespace marrowvale_python
