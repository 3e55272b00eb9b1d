// ports.h: the class Ports, whose attributes are a design's port arrays.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/borrow_flag.h"
#include "python/instance_dict.h"
#include "python/py_ref.h"

namespace tesvori::py {

struct PortsObject {
  PyObject_HEAD
  BorrowFlag borrow;
  PyObject* inputs;   // set of str
  PyObject* outputs;  // set of str
  PyObject* design;   // the HardwareDesign object whose `ports` this is, null once it is gone
  bool holds_design;  // `design` is a strong reference (see design_lifetime.h)
#if !TESVORI_MANAGED_DICT
  PyObject* dict;
#endif
};

// The class object (borrowed), created on the first call; null with the error set.
PyObject* ports_type() noexcept;

// A new Ports object for `design` with empty name sets and an empty instance dictionary.
PyRef make_ports(PyObject* design);

}  // namespace tesvori::py
