// copyto_shortcut.cpp: copyto's result for in-range Python ints, bools and arrays of the
// port's own dtype.
#include "python/copyto_shortcut.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "python/numpy_api.h"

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

// The addresses [low, high) of the bytes that the elements of an array occupy; as
// integers, since the two arrays compared need not share a buffer.
struct Extent {
  uintptr_t low;
  uintptr_t high;
};

Extent extent_of(const char* data, npy_intp count, npy_intp stride, npy_intp itemsize) {
  uintptr_t first = reinterpret_cast<uintptr_t>(data);
  if (count == 0) return {first, first};
  uintptr_t last = first + static_cast<uintptr_t>((count - 1) * stride);  // wraps for a negative stride
  uintptr_t size = static_cast<uintptr_t>(itemsize);
  return stride < 0 ? Extent{last, first + size} : Extent{first, last + size};
}

template <size_t Bytes>
void copy_strided(char* to, ptrdiff_t to_stride, const char* from, ptrdiff_t from_stride, ptrdiff_t count) {
  if (to_stride == static_cast<ptrdiff_t>(Bytes) && from_stride == static_cast<ptrdiff_t>(Bytes)) {
    std::memcpy(to, from, static_cast<size_t>(count) * Bytes);
    return;
  }
  for (ptrdiff_t k = 0; k < count; ++k) std::memcpy(to + k * to_stride, from + k * from_stride, Bytes);
}

// A same-dtype copy is a copy of the element bytes; overlapping memory is left to
// copyto, which buffers it.
bool copy_same_dtype(PyObject* array, const RawElements& elements, PyArrayObject* source) {
  auto* target = reinterpret_cast<PyArrayObject*>(array);
  if (PyArray_DESCR(source) != PyArray_DESCR(target)) return false;
  int ndim = PyArray_NDIM(source);
  if (ndim > 1) return false;
  npy_intp count = ndim == 0 ? 1 : PyArray_DIM(source, 0);
  npy_intp stride = ndim == 0 ? 0 : PyArray_STRIDE(source, 0);
  if (count != elements.count && count != 1) return false;  // copyto's broadcast error
  if (count == 1) stride = 0;
  const npy_intp itemsize = PyArray_ITEMSIZE(target);
  const char* from = static_cast<const char*>(PyArray_DATA(source));
  Extent src = extent_of(from, count, stride, itemsize);
  Extent dst = extent_of(elements.data, elements.count, elements.stride, itemsize);
  if (src.low < dst.high && dst.low < src.high) return false;
  switch (itemsize) {  // the sizes of the direct element types
    case 1: copy_strided<1>(elements.data, elements.stride, from, stride, elements.count); return true;
    case 2: copy_strided<2>(elements.data, elements.stride, from, stride, elements.count); return true;
    case 4: copy_strided<4>(elements.data, elements.stride, from, stride, elements.count); return true;
    case 8: copy_strided<8>(elements.data, elements.stride, from, stride, elements.count); return true;
    default: return false;
  }
}

}  // namespace

bool copy_like_copyto(PyObject* array, const RawElements& elements, PyObject* value) {
  if (PyArray_CheckExact(value)) return copy_same_dtype(array, elements, reinterpret_cast<PyArrayObject*>(value));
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
