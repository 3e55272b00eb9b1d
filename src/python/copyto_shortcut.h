// copyto_shortcut.h: what numpy.copyto (array, value) does with the values a port write
// is usually given, done without the call where the outcome is certain.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/port_elements.h"

namespace tesvori::py {

// Stores the value into `array` (whose elements are `elements`) as copyto would, and
// gives true, for:
// - an exact int within the element type's range, into an integer type;
// - True or False, into an integer type or bool;
// - an exact ndarray of the array's very descriptor, zero- or one-dimensional with one
//   element or as many as the array, whose memory does not overlap the array's.
// Gives false, with nothing stored and no error set, for every other value (floats,
// out-of-range ints, subclasses, other dtypes, ...), whose outcome is left to copyto.
// The caller has checked that the array is writeable and that copyto would not warn.
bool copy_like_copyto(PyObject* array, const RawElements& elements, PyObject* value);

}  // namespace tesvori::py
