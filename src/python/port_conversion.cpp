// port_conversion.cpp: array_to_bits and pack_bits_into_array over any strides.
#include "python/port_conversion.h"

#include <cstring>
#include <string_view>

#include "core/internal_failure.h"
#include "python/numpy_api.h"
#include "python/py_ref.h"

namespace tesvori::py {
namespace {

struct ElementInfo {
  std::string_view dtype;  // the dtype string that names it
  int type_num;            // the integer type the elements are accessed as
  const char* view_type;   // for the float types: the unsigned view's name
};

constexpr ElementInfo kElements[] = {
    {"|b1", NPY_BOOL, nullptr},   {"|u1", NPY_UINT8, nullptr},  {"<u2", NPY_UINT16, nullptr},
    {"<u4", NPY_UINT32, nullptr}, {"<u8", NPY_UINT64, nullptr}, {"|i1", NPY_INT8, nullptr},
    {"<i2", NPY_INT16, nullptr},  {"<i4", NPY_INT32, nullptr},  {"<i8", NPY_INT64, nullptr},
    {"<f2", NPY_UINT16, "uint16"}, {"<f4", NPY_UINT32, "uint32"},
};
static_assert(std::size(kElements) == static_cast<size_t>(ElementType::Unsupported));

const ElementInfo& info(ElementType type) { return kElements[static_cast<size_t>(type)]; }

ElementType integer_type(bool is_signed, int bytes) {
  switch (bytes) {
    case 1: return is_signed ? ElementType::I8 : ElementType::U8;
    case 2: return is_signed ? ElementType::I16 : ElementType::U16;
    case 4: return is_signed ? ElementType::I32 : ElementType::U32;
    case 8: return is_signed ? ElementType::I64 : ElementType::U64;
    default: return ElementType::Unsupported;
  }
}

// The built-in descriptors spell their dtype string from the type number, item size and
// byte order alone, so the common case needs no Python-level `dtype.str`. Nothing when
// the descriptor is not one of those.
std::optional<ElementType> builtin_element_type(PyArray_Descr* descr) {
#if NPY_BYTE_ORDER == NPY_LITTLE_ENDIAN
  if (PyDataType_HASFIELDS(descr) || PyDataType_HASSUBARRAY(descr)) return std::nullopt;
  int size = static_cast<int>(PyDataType_ELSIZE(descr));
  if (size > 1 && descr->byteorder == '>') return std::nullopt;
  switch (descr->type_num) {
    case NPY_BOOL: return ElementType::Bool;
    case NPY_BYTE: case NPY_SHORT: case NPY_INT: case NPY_LONG: case NPY_LONGLONG:
      return integer_type(true, size);
    case NPY_UBYTE: case NPY_USHORT: case NPY_UINT: case NPY_ULONG: case NPY_ULONGLONG:
      return integer_type(false, size);
    case NPY_HALF: return ElementType::F16;
    case NPY_FLOAT: return ElementType::F32;
    default: return std::nullopt;
  }
#else
  return std::nullopt;
#endif
}

// The text of `array.dtype.str` (new reference), or null with the error set.
PyRef dtype_string(PyObject* array) {
  PyRef dtype = PyRef::steal(PyObject_GetAttrString(array, "dtype"));
  if (!dtype) return {};
  return PyRef::steal(PyObject_GetAttrString(dtype.get(), "str"));
}

bool raise_unsupported(PyObject* array) {
  PyRef text = dtype_string(array);
  if (!text) return false;
  PyErr_Format(PyExc_ValueError, "Unsupported item type: %S", text.get());
  return false;
}

// The array the elements are accessed through: the array itself, or for the float types
// its unsigned view sharing the same memory. Checked to be one-dimensional of the
// element's integer type.
PyRef access_array(PyObject* array, const ElementInfo& element) {
  PyRef target = element.view_type == nullptr
                     ? PyRef::borrow(array)
                     : PyRef::steal(PyObject_CallMethod(array, "view", "s", element.view_type));
  if (!target) return {};
  if (!ensure_numpy_api()) return {};
  bool fits = false;
  if (PyArray_Check(target.get())) {
    auto* arr = reinterpret_cast<PyArrayObject*>(target.get());
    PyArray_Descr* wanted = PyArray_DescrFromType(element.type_num);  // new reference
    if (wanted == nullptr) return {};
    fits = PyArray_NDIM(arr) == 1 && PyArray_EquivTypes(PyArray_DESCR(arr), wanted);
    Py_DECREF(wanted);
  }
  if (!fits) {
    PyRef name = PyRef::steal(PyType_GetQualName(Py_TYPE(target.get())));
    if (!name) return {};
    PyErr_Format(PyExc_TypeError, "'%U' object cannot be cast as a one-dimensional array of dtype '%s'", name.get(),
                 element.view_type != nullptr ? element.view_type : element.dtype.data());
    return {};
  }
  return target;
}

// The elements of an array that access_array accepted.
RawElements elements_of(PyObject* target, ElementType type) {
  auto* arr = reinterpret_cast<PyArrayObject*>(target);
  return {static_cast<char*>(PyArray_DATA(arr)), PyArray_DIM(arr, 0), PyArray_STRIDE(arr, 0), type};
}

}  // namespace

std::optional<ElementType> element_type_of(PyObject* array) {
  if (!ensure_numpy_api()) return std::nullopt;
  if (PyArray_Check(array)) {
    if (auto type = builtin_element_type(PyArray_DESCR(reinterpret_cast<PyArrayObject*>(array)))) return type;
  }
  PyRef text = dtype_string(array);
  if (!text) return std::nullopt;
  if (!PyUnicode_Check(text.get())) return ElementType::Unsupported;
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text.get(), &size);
  if (data == nullptr) return std::nullopt;
  std::string_view dtype(data, static_cast<size_t>(size));
  for (size_t i = 0; i < std::size(kElements); ++i)
    if (kElements[i].dtype == dtype) return static_cast<ElementType>(i);
  return ElementType::Unsupported;
}

std::optional<ElementType> direct_element_type(PyArray_Descr* descr) {
  auto type = builtin_element_type(descr);
  if (!type || *type == ElementType::Unsupported) return std::nullopt;
  const ElementInfo& element = info(*type);
  // A view keeps the shape, strides and flags; a new unsigned descriptor always matches.
  if (element.view_type != nullptr) return type;
  PyArray_Descr* wanted = PyArray_DescrFromType(element.type_num);  // new reference
  if (wanted == nullptr) {
    PyErr_Clear();
    return std::nullopt;
  }
  bool fits = PyArray_EquivTypes(descr, wanted);
  Py_DECREF(wanted);
  return fits ? type : std::nullopt;
}

bool array_to_bits(PyObject* array, ElementType type, uint32_t cols, std::vector<Bit>& bits) {
  if (type == ElementType::Unsupported) return raise_unsupported(array);
  PyRef target = access_array(array, info(type));
  if (!target) return false;
  RawElements elements = elements_of(target.get(), type);
  bits.clear();
  bits.resize(unpacked_size(elements, cols));
  Bit* out = bits.data();
  unpack_elements(elements, cols, [out](size_t i, Bit b) { out[i] = b; });
  return true;
}

bool pack_bits_into_array(std::span<const Bit> bits, uint32_t cols, PyObject* array, ElementType type) {
  if (type == ElementType::Unsupported) return raise_unsupported(array);
  PyRef target = access_array(array, info(type));
  if (!target) return false;
  if (!PyArray_ISWRITEABLE(reinterpret_cast<PyArrayObject*>(target.get())))
    internal_failure("the port's array is not writeable");
  pack_elements(bits.size(), [&bits](size_t i) { return bits[i]; }, cols, elements_of(target.get(), type));
  return true;
}

}  // namespace tesvori::py
