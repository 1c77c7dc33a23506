// SPDX-License-Identifier: MIT
#include "entry_iterator.hpp"

#include "archive.hpp"
#include "entry_type.hpp"

namespace marrowvale_python {

namespace py = pybind11;

namespace {

// Steps through an archive's index one entry at a time, as a Python type written against the C
// API. An iterator stores a position rather than a span: each step asks the archive for its open
// database again, so a close between two steps gives an error and not a stale read.
// add_entry_iterator_type must run before new_entry_iterator, which needs the type it stores.
struct IteratorObject {
    PyObject_HEAD PyObject* owner;  // the Archive object: a strong reference
    const Archive* archive;         // inside it
    std::size_t next;
};

PyTypeObject* iterator_type = nullptr;

PyObject* iterator_next(PyObject* self) {
    auto* it = reinterpret_cast<IteratorObject*>(self);
    const OpenDatabase* open = it->archive->open_database();
    if (open == nullptr) {
        PyErr_SetString(PyExc_ValueError, "I/O operation on closed archive");
        return nullptr;
    }
    const auto entries = open->ascending();
    // Null with no error set means the end. The position stays put, so further calls end again.
    if (it->next >= entries.size()) return nullptr;  // StopIteration
    // The position moves on before the entry is allocated, so after a MemoryError the next call
    // goes on to the following entry.
    return new_entry(entries[it->next++]);
}

PyObject* iterator_length_hint(PyObject* self, PyObject*) {
    auto* it = reinterpret_cast<IteratorObject*>(self);
    const OpenDatabase* open = it->archive->open_database();
    // A closed archive counts as empty here, so the hint is 0 and not an error. The comparison
    // below keeps the unsigned subtraction from wrapping: 5 entries with next at 2 give 3.
    const std::size_t size = open == nullptr ? 0 : open->ascending().size();
    return PyLong_FromSize_t(size > it->next ? size - it->next : 0);
}

PyMethodDef iterator_methods[] = {
    {"__length_hint__", iterator_length_hint, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

void iterator_dealloc(PyObject* self) {
    // Each instance owns a reference to its heap type. The type is read before the memory goes and
    // released last.
    PyTypeObject* type = Py_TYPE(self);
    Py_XDECREF(reinterpret_cast<IteratorObject*>(self)->owner);
    PyObject_Free(self);
    Py_DECREF(type);
}

PyType_Slot iterator_slots[] = {
    {Py_tp_iter, reinterpret_cast<void*>(PyObject_SelfIter)},
    {Py_tp_iternext, reinterpret_cast<void*>(iterator_next)},
    {Py_tp_methods, iterator_methods},
    {Py_tp_dealloc, reinterpret_cast<void*>(iterator_dealloc)},
    {0, nullptr},
};

PyType_Spec iterator_spec = {
    "marrowvale.EntryIterator",
    static_cast<int>(sizeof(IteratorObject)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    iterator_slots,
};

}  // namespace

void add_entry_iterator_type(py::module_& module) {
    PyObject* type = PyType_FromSpec(&iterator_spec);
    if (type == nullptr) throw py::error_already_set();
    iterator_type = reinterpret_cast<PyTypeObject*>(type);
    module.add_object("EntryIterator", py::reinterpret_borrow<py::object>(type));
}

py::object new_entry_iterator(const Archive& archive, py::handle owner) {
    auto* it = static_cast<IteratorObject*>(PyObject_Malloc(sizeof(IteratorObject)));
    if (it == nullptr) throw std::bad_alloc();
    PyObject_Init(reinterpret_cast<PyObject*>(it), iterator_type);
    it->owner = owner.inc_ref().ptr();
    it->archive = &archive;
    it->next = 0;
    // PyObject_Init set the count to one, and stealing hands that reference over without adding
    // another.
    return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(it));
}

}  // namespace marrowvale_python
