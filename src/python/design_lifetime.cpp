// design_lifetime.cpp: the tie between a design and its Ports object.
#include "python/design_lifetime.h"

#include <utility>

#include "python/errors.h"
#include "python/py_ref.h"

namespace tesvori::py {
namespace {

DesignObject* as_design(PyObject* obj) { return reinterpret_cast<DesignObject*>(obj); }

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
  }
  restore_exception(std::move(pending));
}

void detach_ports(DesignObject* design) {
  PortsObject* ports = std::exchange(design->ports, nullptr);
  if (ports == nullptr) return;
  ports->design = nullptr;
  ports->holds_design = false;
}

}  // namespace tesvori::py
