// ports.h: the class Ports, whose attributes are a design's port arrays.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string_view>

#include "python/borrow_flag.h"
#include "python/instance_dict.h"
#include "python/py_ref.h"
#include "sim/hardware_design.h"

namespace tesvori::py {

class PortTable;

struct PortsObject {
  PyObject_HEAD
  BorrowFlag borrow;
  PyObject* inputs;   // set of str
  PyObject* outputs;  // set of str
  PyObject* design;   // the HardwareDesign object whose `ports` this is, null once it is gone
  bool holds_design;  // `design` is a strong reference (see design_lifetime.h)
  PortTable* table;   // owned; null until the design's construction has set up its ports
#if !TESVORI_MANAGED_DICT
  PyObject* dict;
#endif
};

// The class object (borrowed), created on the first call; null with the error set.
PyObject* ports_type() noexcept;

// A new Ports object for `design` with empty name sets and an empty instance dictionary.
PyRef make_ports(PyObject* design);

// The key of a port's array in the dictionary: the name as an interned str (invalid
// UTF-8 kept by surrogateescape), so that an attribute name in code is found by identity.
PyRef port_key(std::string_view name);

// Called once the ports of `design` are in the Ports object's dictionary and name sets:
// records what port accesses may take as given from then on.
void finish_ports(PyObject* ports, const HardwareDesign& design);

}  // namespace tesvori::py
