// hardware_design_object.h: the Python object that owns one simulated design.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/borrow_flag.h"
#include "python/instance_dict.h"
#include "sim/hardware_design.h"

namespace tesvori::py {

struct PortsObject;

struct DesignObject {
  PyObject_HEAD
  BorrowFlag borrow;
  bool constructed;  // `design` holds a live object
  HardwareDesign design;
  PortsObject* ports;  // borrowed: the Ports object made for this design, null once gone
  bool ports_parked;   // its `ports` entry is out of the instance dictionary (design_lifetime.h)
#if !TESVORI_MANAGED_DICT
  PyObject* dict;
  PyObject* weaklist;
#endif
};

// The class object (borrowed), created on the first call; null with the error set.
PyObject* hardware_design_type() noexcept;

// Gives the class the attribute lookup that puts a parked `ports` entry back first
// (design_lifetime.h), or the interpreter's own again.
void use_parked_lookup(bool on);

// The class's constructor slot and method table (design_constructor.cpp,
// design_methods.cpp).
PyObject* design_new(PyTypeObject* type, PyObject* args, PyObject* kwargs);
extern PyMethodDef design_methods[];

}  // namespace tesvori::py
