// numpy_api.h: NumPy's C array API, reached through the capsule that NumPy publishes and
// imported on first use, plus the few Python-level NumPy objects the module calls.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#define PY_ARRAY_UNIQUE_SYMBOL tesvori_numpy_array_api
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#ifndef TESVORI_NUMPY_API_DEFINITION
#define NO_IMPORT_ARRAY
#endif
#include <numpy/arrayobject.h>

namespace tesvori::py {

// Loads the C API table on the first call (importing numpy); false with the import's
// error set. Cheap once loaded.
bool ensure_numpy_api();
inline bool numpy_api_loaded() noexcept { return PyArray_API != nullptr; }

// numpy.copyto, looked up once and kept (borrowed); null with the error set.
PyObject* numpy_copyto();

}  // namespace tesvori::py
