// method_frame.h: the one frame every HardwareDesign method runs in: parse the arguments,
// check the receiver, borrow the design, run the body (which converts its arguments and
// calls the kernel), release the borrow on every path.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/arg_parser.h"
#include "python/borrow_flag.h"
#include "python/errors.h"
#include "python/hardware_design_object.h"

namespace tesvori::py {

// Arguments as the parser placed them: borrowed, null where not given.
struct MethodArgs {
  PyObject* const* items;
  PyObject* operator[](size_t i) const { return items[i]; }
};

template <class Body>
PyObject* run_method(PyObject* self, const Signature* sig, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, Access access, Body body) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    PyObject* parsed[kMaxParameters] = {};
    if (sig != nullptr && !parse_vectorcall(*sig, args, nargs, kwnames, parsed)) return nullptr;
    PyObject* type = hardware_design_type();
    if (type == nullptr) return nullptr;
    if (!PyObject_TypeCheck(self, reinterpret_cast<PyTypeObject*>(type))) {
      raise_cast_error(self, "HardwareDesign");
      return nullptr;
    }
    auto* owner = reinterpret_cast<DesignObject*>(self);
    Borrow borrow(owner->borrow, access);
    if (!borrow) {
      PyErr_SetString(PyExc_RuntimeError, borrow_conflict_text(access));
      return nullptr;
    }
    return body(owner->design, MethodArgs{parsed});
  });
}

}  // namespace tesvori::py
