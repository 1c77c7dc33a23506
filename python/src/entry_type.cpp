// SPDX-License-Identifier: MIT
#include "entry_type.hpp"

#include <structmember.h>

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace marrowvale_python {

namespace py = pybind11;

using marrowvale_dat::DatFileEntry;

namespace {

// Wraps one directory record as an immutable Python value by embedding the whole record in the
// object. Plain attributes are read through offsets into it, while the computed attributes, repr,
// comparison, hash and pickling fetch it through record(). Library code and Python calls to the
// type both make entries through new_entry, and entry_of leads from an object back to its record.
// add_entry_type has to run first, since both of those depend on the type it stores.
struct EntryObject {
    PyObject_HEAD DatFileEntry entry;
};

PyTypeObject* entry_type = nullptr;

// The cast is unchecked, so self must already be known to be an Entry: Python sees to that for the
// slots, and entry_of tests the type first.
const DatFileEntry& record(PyObject* self) { return reinterpret_cast<EntryObject*>(self)->entry; }

// Python counts member offsets from the start of the object, so the record's place in EntryObject
// is added to the field's place in the record.
constexpr Py_ssize_t field_offset(std::size_t in_entry) {
    return static_cast<Py_ssize_t>(offsetof(EntryObject, entry) + in_entry);
}

// The six stored fields as read-only ints, straight from the record.
PyMemberDef entry_members[] = {
    {"id", T_UINT, field_offset(offsetof(DatFileEntry, id)), READONLY,
     "The file id: the key of the archive's index."},
    {"size", T_UINT, field_offset(offsetof(DatFileEntry, size)), READONLY,
     "Bytes stored in the file's chain: for a compressed file, the compressed length with its "
     "4-byte length prefix."},
    {"bit_flags", T_UINT, field_offset(offsetof(DatFileEntry, bit_flags)), READONLY,
     "The entry's flags as stored; bit 0 (0x1) means compressed."},
    {"offset", T_UINT, field_offset(offsetof(DatFileEntry, offset)), READONLY,
     "Where the file's chain of blocks starts in the archive."},
    {"timestamp", T_UINT, field_offset(offsetof(DatFileEntry, timestamp)), READONLY,
     "As stored; not interpreted."},
    {"version", T_UINT, field_offset(offsetof(DatFileEntry, version)), READONLY,
     "As stored; not interpreted."},
    {nullptr, 0, 0, 0, nullptr},
};

// The shift leaves the top byte: id 0x09000012 gives 9.
PyObject* get_type(PyObject* self, void*) { return PyLong_FromUnsignedLong(record(self).id >> 24); }

PyObject* get_compressed(PyObject* self, void*) {
    return PyBool_FromLong(record(self).is_compressed() ? 1 : 0);
}

PyGetSetDef entry_getset[] = {
    {"type", get_type, nullptr,
     "The file's type: the high byte of its id (0x09 for motion tables).", nullptr},
    {"compressed", get_compressed, nullptr,
     "Whether the file is stored compressed (bit 0 of bit_flags).", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyObject* entry_repr(PyObject* self) {
    const DatFileEntry& e = record(self);
    const std::string text = fmt::format(
        "marrowvale.Entry(id=0x{:08X}, size={}, compressed={}, bit_flags=0x{:X}, "
        "offset=0x{:08X}, timestamp={}, version={})",
        e.id, e.size, e.is_compressed() ? "True" : "False", e.bit_flags, e.offset, e.timestamp,
        e.version);
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

PyObject* entry_richcompare(PyObject* self, PyObject* other, int op) {
    // NotImplemented lets Python try the other operand. For == and != it then falls back to
    // identity, so an Entry and an int are merely unequal, while < between two entries raises
    // TypeError.
    if ((op != Py_EQ && op != Py_NE) || entry_of(other) == nullptr) Py_RETURN_NOTIMPLEMENTED;
    const bool equal = record(self) == record(other);
    // For != on equal records, the left side is false and equal is true, so the result is False.
    return PyBool_FromLong((op == Py_EQ) == equal ? 1 : 0);
}

Py_hash_t entry_hash(PyObject* self) {
    const DatFileEntry& e = record(self);
    // The fields are folded in one by one in a fixed order, so entries with the same fields hash
    // the same. The product wraps at 64 bits, which unsigned arithmetic allows.
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const std::uint32_t field :
         {e.bit_flags, e.id, e.offset, e.size, e.timestamp, e.version}) {
        hash = (hash ^ field) * 0x100000001b3u;
    }
    const auto result = static_cast<Py_hash_t>(hash >> 1);
    // A hash slot returns -1 only to report an error, so that value is swapped for -2. With a
    // 64-bit Py_hash_t the shift above already keeps the result from being negative; a narrower
    // one could still reach -1.
    return result == -1 ? -2 : result;
}

// Entry(id, size, bit_flags=0, offset=0, timestamp=0, version=0): for pickling and for tests.
PyObject* entry_new(PyTypeObject*, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"id",        "size",    "bit_flags", "offset",
                                     "timestamp", "version", nullptr};
    // Parsing leaves the variables of omitted optional arguments untouched, so these zeros are the
    // defaults.
    unsigned int id = 0, size = 0, bit_flags = 0, offset = 0, timestamp = 0, version = 0;
    if (PyArg_ParseTupleAndKeywords(args, kwargs, "II|IIII:Entry", const_cast<char**>(keywords),
                                    &id, &size, &bit_flags, &offset, &timestamp, &version) == 0) {
        return nullptr;
    }
    // The braces follow the record's field order, with bit_flags first, not the order of the
    // Python arguments. All six are plain integers, so a swap would compile unnoticed.
    return new_entry({bit_flags, id, offset, size, timestamp, version});
}

PyObject* entry_reduce(PyObject* self, PyObject*) {
    const DatFileEntry& e = record(self);
    // The values go in entry_new's argument order, because unpickling calls the type with this
    // tuple.
    return Py_BuildValue("O(IIIIII)", reinterpret_cast<PyObject*>(Py_TYPE(self)), e.id, e.size,
                         e.bit_flags, e.offset, e.timestamp, e.version);
}

PyMethodDef entry_methods[] = {
    {"__reduce__", entry_reduce, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// No destructor runs for the record, so DatFileEntry must stay a type that needs none.
void entry_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    PyObject_Free(self);
    Py_DECREF(type);
}

constexpr const char* ENTRY_DOC =
    "Entry(id, size, bit_flags=0, offset=0, timestamp=0, version=0)\n"
    "--\n\n"
    "One file's directory entry, as iterating an Archive gives it: immutable, hashable and\n"
    "compared by value. Fields: id, type (the id's high byte), size (bytes stored), compressed,\n"
    "bit_flags, offset (of the file's first block), timestamp and version.";

PyType_Slot entry_slots[] = {
    {Py_tp_doc, const_cast<char*>(ENTRY_DOC)},
    {Py_tp_members, entry_members},
    {Py_tp_getset, entry_getset},
    {Py_tp_methods, entry_methods},
    {Py_tp_repr, reinterpret_cast<void*>(entry_repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(entry_richcompare)},
    {Py_tp_hash, reinterpret_cast<void*>(entry_hash)},
    {Py_tp_new, reinterpret_cast<void*>(entry_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(entry_dealloc)},
    {0, nullptr},
};

// Without Py_TPFLAGS_BASETYPE the type cannot be subclassed, so entry_of can compare exact types
// and entry_new can ignore its type argument.
PyType_Spec entry_spec = {
    "marrowvale.Entry",
    static_cast<int>(sizeof(EntryObject)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
    entry_slots,
};

}  // namespace

void add_entry_type(py::module_& module) {
    PyObject* type = PyType_FromSpec(&entry_spec);
    if (type == nullptr) throw py::error_already_set();
    entry_type = reinterpret_cast<PyTypeObject*>(type);
    // The module keeps the type alive for the life of the process.
    module.add_object("Entry", py::reinterpret_borrow<py::object>(type));
}

PyObject* new_entry(const DatFileEntry& entry) {
    // Memory from PyObject_Malloc must go back through PyObject_Free, as entry_dealloc does. The
    // caller owns the one reference that PyObject_Init sets up.
    auto* object = static_cast<EntryObject*>(PyObject_Malloc(sizeof(EntryObject)));
    if (object == nullptr) return PyErr_NoMemory();
    PyObject_Init(reinterpret_cast<PyObject*>(object), entry_type);
    object->entry = entry;
    return reinterpret_cast<PyObject*>(object);
}

const DatFileEntry* entry_of(PyObject* object) {
    if (Py_TYPE(object) != entry_type) return nullptr;
    return &record(object);
}

}  // namespace marrowvale_python
