// port_config.h: the class PortConfig, a plain holder of one port's configuration.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#include "core/sim_error.h"
#include "python/borrow_flag.h"

namespace tesvori::py {

struct PortConfigObject {
  PyObject_HEAD
  BorrowFlag borrow;
  ShapePair shape;
  PyObject* dtype;  // strong reference; null after tp_clear, which its readers show as None
  bool clock;
  bool reset;
  int16_t polarity;  // -1 when absent
};

// The class object (borrowed), created on the first call; null with the error set.
PyObject* port_config_type() noexcept;

inline bool is_port_config(PyObject* obj) noexcept {
  PyObject* type = port_config_type();
  return type != nullptr && PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(type));
}

}  // namespace tesvori::py
