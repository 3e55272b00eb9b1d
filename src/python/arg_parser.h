// arg_parser.h: matching a call's positional and keyword arguments to a parameter list,
// with every argument-error text made in one place.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>

namespace tesvori::py {

inline constexpr size_t kMaxParameters = 8;

// Every parameter is positional-or-keyword; the first `required` must be given.
struct Signature {
  const char* callable;  // "HardwareDesign.stick_signal()", as the messages name it
  const char* const* names;
  size_t count;
  size_t required;
};

template <size_t N>
constexpr Signature make_signature(const char* callable, const char* const (&names)[N], size_t required) {
  static_assert(N <= kMaxParameters);
  return Signature{callable, names, N, required};
}

// Both may throw std::bad_alloc; they run inside an entry point's guarded().
// Fills out[0..count) with borrowed references, null where a parameter is not given.
// False with TypeError set when the call does not fit the parameter list.
bool parse_vectorcall(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                      PyObject** out);
bool parse_tuple_and_dict(const Signature& sig, PyObject* args, PyObject* kwargs, PyObject** out);

}  // namespace tesvori::py
