// numpy_api.cpp: the lazily imported NumPy C API table and cached NumPy functions.
#define TESVORI_NUMPY_API_DEFINITION
#include "python/numpy_api.h"

#include <atomic>

namespace tesvori::py {
namespace {

std::atomic<PyObject*> g_copyto{nullptr};

}  // namespace

bool ensure_numpy_api() {
  if (numpy_api_loaded()) return true;
  return PyArray_ImportNumPyAPI() == 0;
}

PyObject* numpy_copyto() {
  PyObject* copyto = g_copyto.load(std::memory_order_acquire);
  if (copyto != nullptr) return copyto;
  PyObject* numpy = PyImport_ImportModule("numpy");
  if (numpy == nullptr) return nullptr;
  PyObject* found = PyObject_GetAttrString(numpy, "copyto");
  Py_DECREF(numpy);
  if (found == nullptr) return nullptr;
  PyObject* expected = nullptr;
  if (!g_copyto.compare_exchange_strong(expected, found, std::memory_order_acq_rel)) {
    Py_DECREF(found);
    return expected;
  }
  return found;  // kept for the life of the process
}

}  // namespace tesvori::py
