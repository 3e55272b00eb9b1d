// design_lifetime.cpp: the tie between a design and its Ports object.
#include "python/design_lifetime.h"

#include <utility>

#include "python/errors.h"
#include "python/py_ref.h"

namespace tesvori::py {
namespace {

DesignObject* as_design(PyObject* obj) { return reinterpret_cast<DesignObject*>(obj); }

PyRef ports_key() { return PyRef::steal(PyUnicode_InternFromString("ports")); }

// The designs whose entry is parked now. Only while there are any does the class take
// the lookup that puts entries back, which costs every design's attribute accesses.
size_t g_parked = 0;

void set_parked(DesignObject* design, bool parked) {
  if (design->ports_parked == parked) return;
  design->ports_parked = parked;
  if (parked ? g_parked++ == 0 : --g_parked == 0) use_parked_lookup(parked);
}

// The references to `ports` that the design's own instance dictionary holds.
Py_ssize_t references_from_dict(PyObject* design, PyObject* ports) {
  PyRef dict = PyRef::steal(PyObject_GenericGetDict(design, nullptr));
  if (!dict) return -1;
  Py_ssize_t pos = 0, count = 0;
  PyObject *key, *value;
  while (PyDict_Next(dict.get(), &pos, &key, &value)) count += value == ports;
  return count;
}

}  // namespace

void attach_ports(PortsObject* ports, PyObject* design) {
  ports->design = design;
  ports->holds_design = false;
  as_design(design)->ports = ports;
}

void detach_design(PortsObject* ports) {
  PyObject* design = std::exchange(ports->design, nullptr);
  if (design == nullptr) return;
  if (as_design(design)->ports == ports) as_design(design)->ports = nullptr;
  if (std::exchange(ports->holds_design, false)) Py_DECREF(design);
}

int visit_held_design(PortsObject* ports, visitproc visit, void* arg) {
  if (ports->holds_design) Py_VISIT(ports->design);
  return 0;
}

// The `ports` entry as the constructor made it, the dictionary's only reference to the
// Ports object, goes out of the dictionary. False when the dictionary has another shape
// (replaced, or the Ports object stored under other names too).
bool park_ports(PyObject* self, PyObject* ports, Py_ssize_t from_dict) {
  if (from_dict != 1) return false;
  PyRef dict = PyRef::steal(PyObject_GenericGetDict(self, nullptr));
  PyRef key = ports_key();
  if (!dict || !key) return false;
  PyObject* entry = PyDict_GetItemWithError(dict.get(), key.get());  // borrowed
  if (entry != ports || PyDict_DelItem(dict.get(), key.get()) < 0) return false;
  set_parked(as_design(self), true);
  return true;
}

void design_finalize(PyObject* self) {
  PortsObject* ports = as_design(self)->ports;
  if (ports == nullptr || ports->holds_design) return;
  PyRef pending = fetch_exception();
  auto* ports_obj = reinterpret_cast<PyObject*>(ports);
  Py_ssize_t from_dict = references_from_dict(self, ports_obj);
  if (from_dict < 0) PyErr_Clear();  // keep the design: the collector frees it later
  if (from_dict < 0 || Py_REFCNT(ports_obj) > from_dict) {
    ports->holds_design = true;
    Py_INCREF(self);
    if (from_dict > 0 && !park_ports(self, ports_obj, from_dict)) PyErr_Clear();  // a cycle then
  }
  restore_exception(std::move(pending));
}

bool unpark_ports(PyObject* self) {
  DesignObject* design = as_design(self);
  if (!design->ports_parked) [[likely]]
    return true;
  PyRef dict = PyRef::steal(PyObject_GenericGetDict(self, nullptr));
  PyRef key = ports_key();
  if (!dict || !key) return false;
  if (design->ports != nullptr) {
    PyObject* ports = reinterpret_cast<PyObject*>(design->ports);
    if (PyDict_SetDefault(dict.get(), key.get(), ports) == nullptr) return false;
  }
  set_parked(design, false);
  return true;
}

void ports_finalize(PyObject* self) {
  auto* ports = reinterpret_cast<PortsObject*>(self);
  if (!ports->holds_design || ports->design == nullptr) return;
  if (!as_design(ports->design)->ports_parked || Py_REFCNT(ports->design) <= 1) return;
  PyRef pending = fetch_exception();
  if (!unpark_ports(ports->design)) PyErr_Clear();
  restore_exception(std::move(pending));
}

void detach_ports(DesignObject* design) {
  set_parked(design, false);
  PortsObject* ports = std::exchange(design->ports, nullptr);
  if (ports == nullptr) return;
  ports->design = nullptr;
  ports->holds_design = false;
}

}  // namespace tesvori::py
