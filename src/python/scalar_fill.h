// scalar_fill.h: what numpy.copyto does with a Python int or bool and an integer or bool
// array, done without the call where its outcome is certain.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/port_elements.h"

namespace tesvori::py {

// Stores the value into every element, as copyto(array, value) would, and gives true
// for: an exact int within the element type's range into an integer type, and True or
// False into an integer or the bool type. Gives false, with nothing stored and no error
// set, for every other value (floats, out-of-range ints, int subclasses, arrays, ...),
// whose outcome is left to copyto itself. The caller has checked that the array is
// writeable and that copyto would not warn about it.
bool fill_like_copyto(const RawElements& elements, PyObject* value);

}  // namespace tesvori::py
