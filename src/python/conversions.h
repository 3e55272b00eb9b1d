// conversions.h: the argument conversions every entry point uses, with the interpreter's
// or their own fixed texts for refused values.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/sim_error.h"
#include "python/py_ref.h"

namespace tesvori::py {

// Each gives nothing, with the exception set, for a refused value.
// An int or any object with __index__; above 2^32-1 "out of range integral type
// conversion attempted", negative or beyond 64 bits the interpreter's OverflowError.
std::optional<uint32_t> extract_u32(PyObject* obj);
// An int or __index__; beyond a C long the interpreter's OverflowError, otherwise outside
// 0..255 "out of range integral type conversion attempted".
std::optional<uint8_t> extract_u8(PyObject* obj);
// True, False or NumPy's boolean scalar; an int is refused.
std::optional<bool> extract_bool(PyObject* obj);
// A str (or subclass) as UTF-8; the view lives as long as the str object.
std::optional<std::string_view> extract_str(PyObject* obj);
// A tuple of exactly two extract_u32 items.
std::optional<ShapePair> extract_shape(PyObject* obj);

// The one way from the core's UTF-8 text to a str (names, keys, messages): a new
// reference, null with the exception set. Bytes that are not UTF-8 become U+FFFD, so that
// the str can always be printed and encoded again.
PyRef utf8_str(std::string_view text);

// After a failed conversion of the argument `name`: a TypeError (exactly TypeError) is
// replaced by TypeError "argument '{name}': {text}" keeping its cause; anything else is
// left as it is.
void wrap_argument_error(const char* name) noexcept;

// Runs a conversion and names the argument in its TypeError.
template <class Convert>
auto convert_argument(const char* name, PyObject* obj, Convert convert) -> decltype(convert(obj)) {
  auto result = convert(obj);
  if (!result) wrap_argument_error(name);
  return result;
}

}  // namespace tesvori::py
