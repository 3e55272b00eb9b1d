// conversions.cpp: extract_u32, extract_u8, extract_bool, extract_str, extract_shape.
#include "python/conversions.h"

#include <climits>
#include <string>

#include "python/errors.h"
#include "python/messages.h"
#include "python/py_ref.h"

namespace tesvori::py {
namespace {

void out_of_range() { PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted"); }

// NumPy's boolean scalar, recognised by its class so that NumPy need not be imported.
bool is_numpy_bool(PyObject* obj) {
  // The attributes are read from the type, not the instance.
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(obj));
  PyRef name = PyRef::steal(PyObject_GetAttrString(type, "__name__"));
  if (!name) {
    // An unreadable attribute means "not NumPy's bool"; the error is cleared so the caller's cast
    // error is the one raised.
    PyErr_Clear();
    return false;
  }
  if (PyUnicode_CompareWithASCIIString(name.get(), "bool") != 0 &&
      PyUnicode_CompareWithASCIIString(name.get(), "bool_") != 0)
    return false;
  PyRef module = PyRef::steal(PyObject_GetAttrString(type, "__module__"));
  if (!module) {
    PyErr_Clear();
    return false;
  }
  return PyUnicode_Check(module.get()) && PyUnicode_CompareWithASCIIString(module.get(), "numpy") == 0;
}

}  // namespace

std::optional<uint32_t> extract_u32(PyObject* obj) {
  // Accepts int or __index__; a float fails here with the interpreter's TypeError.
  PyRef index = PyRef::steal(PyNumber_Index(obj));
  if (!index) return std::nullopt;
  unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
  // -1 is also a valid result, so only a pending error marks failure.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return std::nullopt;
  // For example, 2**32 = 4294967296 exceeds UINT32_MAX (4294967295) and gets the fixed
  // OverflowError text.
  if (value > UINT32_MAX) {
    out_of_range();
    return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::optional<uint8_t> extract_u8(PyObject* obj) {
  PyRef index = PyRef::steal(PyNumber_Index(obj));
  if (!index) return std::nullopt;
  long value = PyLong_AsLong(index.get());
  // For example, -1 with no pending error passes this check and is then refused by value < 0
  // below; 300 is refused by value > 255.
  if (value == -1 && PyErr_Occurred()) return std::nullopt;
  if (value < 0 || value > UINT8_MAX) {
    out_of_range();
    return std::nullopt;
  }
  return static_cast<uint8_t>(value);
}

std::optional<bool> extract_bool(PyObject* obj) {
  if (obj == Py_True) return true;
  if (obj == Py_False) return false;
  if (is_numpy_bool(obj)) {
    // The scalar's truth decides the result; a failing __bool__ leaves its error set.
    int truth = PyObject_IsTrue(obj);
    if (truth < 0) return std::nullopt;
    return truth != 0;
  }
  raise_cast_error(obj, "bool");
  return std::nullopt;
}

std::optional<std::string_view> extract_str(PyObject* obj) {
  if (!PyUnicode_Check(obj)) {
    raise_cast_error(obj, "str");
    return std::nullopt;
  }
  Py_ssize_t size = 0;
  // The UTF-8 buffer is owned by the str. It fails, with the error set, for a str that cannot be
  // encoded, such as one with lone surrogates.
  const char* data = PyUnicode_AsUTF8AndSize(obj, &size);
  if (data == nullptr) return std::nullopt;
  return std::string_view(data, static_cast<size_t>(size));
}

std::optional<ShapePair> extract_shape(PyObject* obj) {
  if (!PyTuple_Check(obj)) {
    raise_cast_error(obj, "tuple");
    return std::nullopt;
  }
  Py_ssize_t length = PyTuple_GET_SIZE(obj);
  if (length != 2) {
    raise_message(Message::TupleLength, std::to_string(length));
    return std::nullopt;
  }
  // Rows are converted before cols, so a bad first item's error is the one reported.
  auto rows = extract_u32(PyTuple_GET_ITEM(obj, 0));
  if (!rows) return std::nullopt;
  auto cols = extract_u32(PyTuple_GET_ITEM(obj, 1));
  if (!cols) return std::nullopt;
  return ShapePair{*rows, *cols};
}

PyRef utf8_str(std::string_view text) {
  return PyRef::steal(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}

void wrap_argument_error(const char* name) noexcept {
  PyObject* pending = PyErr_Occurred();
  // Comparing the pending type by identity leaves TypeError subclasses untouched.
  if (pending == nullptr || pending != PyExc_TypeError) return;
  PyRef original = fetch_exception();
  if (!original || Py_TYPE(original.get()) != reinterpret_cast<PyTypeObject*>(PyExc_TypeError)) {
    restore_exception(std::move(original));
    return;
  }
  // '%S' takes str() of the exception, that is, its message.
  PyRef text = PyRef::steal(PyUnicode_FromFormat("argument '%s': %S", name, original.get()));
  if (!text) return;
  PyRef replacement = PyRef::steal(PyObject_CallOneArg(PyExc_TypeError, text.get()));
  if (!replacement) return;
  // GetCause returns a new reference that SetCause steals, so the cause moves to the replacement
  // without a leak.
  PyException_SetCause(replacement.get(), PyException_GetCause(original.get()));  // steals the cause
  restore_exception(std::move(replacement));
}

}  // namespace tesvori::py
