// type_cache.h: the class objects, each created from its type description on first use
// and then kept for the life of the process.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>

namespace tesvori::py {

// Stores `made` (a new reference) in `slot` unless another caller got there first, in
// which case `made` is dropped; gives the slot's object, borrowed.
inline PyObject* publish_once(std::atomic<PyObject*>& slot, PyObject* made) noexcept {
  PyObject* expected = nullptr;
  if (!slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
    Py_DECREF(made);
    return expected;
  }
  return made;  // the slot keeps this reference
}

// The class in `slot` (borrowed), made from `spec` on the first call; null with the
// error set when the interpreter refuses the type description.
inline PyObject* cached_type(std::atomic<PyObject*>& slot, PyType_Spec& spec) noexcept {
  PyObject* type = slot.load(std::memory_order_acquire);
  if (type != nullptr) return type;
  PyObject* made = PyType_FromSpec(&spec);
  if (made == nullptr) return nullptr;
  return publish_once(slot, made);
}

}  // namespace tesvori::py
