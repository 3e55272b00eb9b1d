// scalar_fill.cpp: copyto's result for in-range Python ints and for bools.
#include "python/scalar_fill.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace tesvori::py {
namespace {

bool is_integer(ElementType type) {
  return type != ElementType::Bool && type != ElementType::F16 && type != ElementType::F32 &&
         type != ElementType::Unsupported;
}

// The element's bit pattern for an exact int, when the int fits the type. NumPy takes a
// Python int at its value whatever the array's type (no value-based promotion) and
// refuses one outside the range; the refusal is copyto's to raise.
std::optional<uint64_t> fitting_pattern(PyObject* value, ElementType type) {
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(value, &overflow);
  if (overflow == 0 && v == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    return std::nullopt;
  }
  const ElementLayout element = layout_of(type);
  const unsigned width = element.bytes * 8;
  if (overflow > 0) {
    // Above the signed 64-bit range: only a u64 element can hold it.
    if (type != ElementType::U64) return std::nullopt;
    unsigned long long u = PyLong_AsUnsignedLongLong(value);
    if (u == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
      PyErr_Clear();
      return std::nullopt;
    }
    return static_cast<uint64_t>(u);
  }
  if (overflow < 0) return std::nullopt;
  if (element.is_signed) {
    long long low = width == 64 ? std::numeric_limits<long long>::min() : -(1LL << (width - 1));
    long long high = width == 64 ? std::numeric_limits<long long>::max() : (1LL << (width - 1)) - 1;
    if (v < low || v > high) return std::nullopt;
  } else {
    if (v < 0) return std::nullopt;
    if (width < 64 && static_cast<unsigned long long>(v) >> width != 0) return std::nullopt;
  }
  return static_cast<uint64_t>(v);
}

}  // namespace

bool fill_like_copyto(const RawElements& elements, PyObject* value) {
  std::optional<uint64_t> pattern;
  if (value == Py_True || value == Py_False) {
    // bool casts safely to every integer type and to bool.
    if (is_integer(elements.type) || elements.type == ElementType::Bool) pattern = value == Py_True ? 1 : 0;
  } else if (PyLong_CheckExact(value) && is_integer(elements.type)) {
    pattern = fitting_pattern(value, elements.type);
  }
  if (!pattern) return false;
  const unsigned bytes = layout_of(elements.type).bytes;
  for (ptrdiff_t k = 0; k < elements.count; ++k) store_element(elements.data + k * elements.stride, bytes, *pattern);
  return true;
}

}  // namespace tesvori::py
