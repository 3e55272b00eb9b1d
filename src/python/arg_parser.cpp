// arg_parser.cpp: argument matching and the texts of its errors.
#include "python/arg_parser.h"

#include <string>

namespace tesvori::py {
namespace {

// Builds the text from the signature. For example, required 1, count 3 and given 4 gives "...
// takes from 1 to 3 positional arguments but 4 were given". When required equals count, only the
// single count is printed.
void too_many_positional(const Signature& sig, Py_ssize_t given) {
  std::string text = sig.callable;
  text += " takes ";
  if (sig.required < sig.count)
    text += "from " + std::to_string(sig.required) + " to " + std::to_string(sig.count);
  else
    text += std::to_string(sig.count);
  text += " positional arguments but " + std::to_string(given) + (given == 1 ? " was" : " were") + " given";
  PyErr_SetString(PyExc_TypeError, text.c_str());
}

void unexpected_keyword(const Signature& sig, PyObject* keyword) {
  PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%S'", sig.callable, keyword);
}

void multiple_values(const Signature& sig, size_t index) {
  PyErr_Format(PyExc_TypeError, "%s got multiple values for argument '%s'", sig.callable, sig.names[index]);
}

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'".
bool check_required(const Signature& sig, PyObject** out) {
  const char* missing[kMaxParameters];
  size_t count = 0;
  for (size_t i = 0; i < sig.required; ++i)
    if (out[i] == nullptr) missing[count++] = sig.names[i];
  if (count == 0) return true;
  std::string text = sig.callable;
  text += " missing " + std::to_string(count) + " required positional " + (count == 1 ? "argument" : "arguments") + ": ";
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) {
      // The comma is added only for three or more names, so two names join with a bare " and ",
      // while longer lists get a comma before every later name, including the last one before
      // "and".
      if (count > 2) text += ',';
      text += i == count - 1 ? " and " : " ";
    }
    text += '\'';
    text += missing[i];
    text += '\'';
  }
  PyErr_SetString(PyExc_TypeError, text.c_str());
  return false;
}

// Index of the parameter named `keyword`, or count when there is none.
size_t find_parameter(const Signature& sig, PyObject* keyword) {
  // A non-str keyword matches no parameter, so the caller reports it as unexpected; the '%S' there
  // prints its str().
  if (!PyUnicode_Check(keyword)) return sig.count;
  for (size_t i = 0; i < sig.count; ++i) {
    if (PyUnicode_CompareWithASCIIString(keyword, sig.names[i]) == 0) return i;
  }
  return sig.count;
}

bool place_keyword(const Signature& sig, PyObject* keyword, PyObject* value, PyObject** out) {
  size_t index = find_parameter(sig, keyword);
  if (index == sig.count) {
    unexpected_keyword(sig, keyword);
    return false;
  }
  // The slot is already filled either by a positional argument or by an earlier keyword
  // (vectorcall kwnames can repeat a name), so the call is refused rather than overwritten.
  if (out[index] != nullptr) {
    multiple_values(sig, index);
    return false;
  }
  out[index] = value;
  return true;
}

bool place_positional(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject** out) {
  // Every slot is nulled first, before any error, because place_keyword and check_required treat
  // null as "not given".
  for (size_t i = 0; i < sig.count; ++i) out[i] = nullptr;
  if (static_cast<size_t>(nargs) > sig.count) {
    too_many_positional(sig, nargs);
    return false;
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
  return true;
}

}  // namespace

bool parse_vectorcall(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                      PyObject** out) {
  // Strips the offset flag bit that vectorcall callers may set in nargs, leaving the plain
  // positional count.
  nargs = PyVectorcall_NARGS(nargs);
  if (!place_positional(sig, args, nargs, out)) return false;
  if (kwnames != nullptr) {
    Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nkw; ++k) {
      // Keyword values follow the positionals in args, so the k-th name's value is args[nargs +
      // k].
      if (!place_keyword(sig, PyTuple_GET_ITEM(kwnames, k), args[nargs + k], out)) return false;
    }
  }
  // Required parameters are checked only after keywords are placed, since they may be given by
  // keyword.
  return check_required(sig, out);
}

bool parse_tuple_and_dict(const Signature& sig, PyObject* args, PyObject* kwargs, PyObject** out) {
  // The tuple's item array is used directly as the same kind of argument array vectorcall passes.
  PyObject* const* items = reinterpret_cast<PyTupleObject*>(args)->ob_item;
  if (!place_positional(sig, items, PyTuple_GET_SIZE(args), out)) return false;
  if (kwargs != nullptr) {
    Py_ssize_t pos = 0;
    PyObject *keyword, *value;
    while (PyDict_Next(kwargs, &pos, &keyword, &value)) {
      if (!place_keyword(sig, keyword, value, out)) return false;
    }
  }
  return check_required(sig, out);
}

}  // namespace tesvori::py
