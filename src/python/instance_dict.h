// instance_dict.h: the instance dictionary and weak-reference list of the module's
// classes, managed by the interpreter from 3.12 on and kept in the object before that.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <structmember.h>

#if PY_VERSION_HEX >= 0x030C0000
#define TESVORI_MANAGED_DICT 1
#else
#define TESVORI_MANAGED_DICT 0
#endif

namespace tesvori::py {

#if TESVORI_MANAGED_DICT
inline constexpr unsigned long kDictFlags = Py_TPFLAGS_MANAGED_DICT;
inline constexpr unsigned long kWeakrefFlags = Py_TPFLAGS_MANAGED_WEAKREF;
#else
inline constexpr unsigned long kDictFlags = 0;
inline constexpr unsigned long kWeakrefFlags = 0;
#endif

// On 3.11 the object carries the pointers itself, named `dict` and `weaklist`; from 3.12
// on, `dict` is ignored and the interpreter's own slot is used.
inline int visit_instance_dict(PyObject* self, [[maybe_unused]] PyObject* dict, visitproc visit, void* arg) {
#if PY_VERSION_HEX >= 0x030D0000
  return PyObject_VisitManagedDict(self, visit, arg);
#elif TESVORI_MANAGED_DICT
  return _PyObject_VisitManagedDict(self, visit, arg);
#else
  Py_VISIT(dict);
  return 0;
#endif
}

inline void clear_instance_dict([[maybe_unused]] PyObject* self, [[maybe_unused]] PyObject** dict) {
#if PY_VERSION_HEX >= 0x030D0000
  PyObject_ClearManagedDict(self);
#elif TESVORI_MANAGED_DICT
  _PyObject_ClearManagedDict(self);
#else
  Py_CLEAR(*dict);
#endif
}

}  // namespace tesvori::py

// The members that tell a 3.11 interpreter where the pointers are.
#if TESVORI_MANAGED_DICT
#define TESVORI_DICT_MEMBER(Type)
#define TESVORI_WEAKLIST_MEMBER(Type)
#else
#define TESVORI_DICT_MEMBER(Type) \
  {"__dictoffset__", T_PYSSIZET, static_cast<Py_ssize_t>(offsetof(Type, dict)), READONLY, nullptr},
#define TESVORI_WEAKLIST_MEMBER(Type) \
  {"__weaklistoffset__", T_PYSSIZET, static_cast<Py_ssize_t>(offsetof(Type, weaklist)), READONLY, nullptr},
#endif
