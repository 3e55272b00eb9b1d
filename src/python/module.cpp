// module.cpp: the extension module tesvori: its initialisation, the interpreter check and
// the process-wide module cache.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>
#include <cstdint>

#include "python/errors.h"
#include "python/hardware_design_object.h"
#include "python/messages.h"
#include "python/port_config.h"
#include "python/ports.h"
#include "python/py_ref.h"
#include "python/test_hooks.h"

namespace tesvori::py {
namespace {

// m_size 0 rather than -1: the interpreter then calls the init function again on every
// fresh import instead of copying a saved dictionary, so that the interpreter check and
// the cache below always decide.
PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT, "tesvori", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

constexpr int64_t kNoInterpreter = -1;
std::atomic<int64_t> g_interpreter{kNoInterpreter};
std::atomic<PyObject*> g_module{nullptr};

// Gives the class a cause-carrying error when it cannot be created.
PyObject* class_or_error(PyObject* (*accessor)(), const char* name) {
  PyObject* type = accessor();
  if (type != nullptr) return type;
  PyRef cause = fetch_exception();
  raise_message(Message::ClassInit, name);
  if (cause) {
    PyRef error = fetch_exception();
    PyException_SetCause(error.get(), cause.release());
    restore_exception(std::move(error));
  }
  return nullptr;
}

bool module_add_classes(PyObject* module) {
  struct Class {
    const char* name;
    PyObject* (*accessor)();
  };
  static constexpr Class kClasses[] = {
      {"PortConfig", [] { return port_config_type(); }},
      {"Ports", [] { return ports_type(); }},
      {"HardwareDesign", [] { return hardware_design_type(); }},
  };
  PyObject* dict = PyModule_GetDict(module);  // borrowed
  for (const Class& c : kClasses) {
    PyObject* type = class_or_error(c.accessor, c.name);
    if (type == nullptr) return false;
    PyObject* all = PyDict_GetItemString(dict, "__all__");  // borrowed
    if (all == nullptr) {
      PyRef list = PyRef::steal(PyList_New(0));
      if (!list || PyDict_SetItemString(dict, "__all__", list.get()) < 0) return false;
      all = list.get();
    }
    PyRef name = PyRef::steal(PyUnicode_FromString(c.name));
    if (!name || PyList_Append(all, name.get()) < 0) return false;
    if (PyModule_AddObjectRef(module, c.name, type) < 0) return false;
  }
  return true;
}

PyObject* init_module() {
  PyInterpreterState* interpreter = PyInterpreterState_Get();
  int64_t id = PyInterpreterState_GetID(interpreter);
  if (id == -1 && PyErr_Occurred()) return nullptr;
  int64_t expected = kNoInterpreter;
  if (!g_interpreter.compare_exchange_strong(expected, id) && expected != id) {
    raise_message(Message::SubInterpreter);
    return nullptr;
  }
  if (PyObject* cached = g_module.load(std::memory_order_acquire)) return Py_NewRef(cached);
  // Once, at the first import rather than per design: the polls are counted over the
  // process, so the setting must be one for every design.
  if (!read_import_hooks()) return nullptr;

  PyRef module = PyRef::steal(PyModule_Create(&g_module_def));
  if (!module) return nullptr;
#ifdef Py_GIL_DISABLED
  if (PyUnstable_Module_SetGIL(module.get(), Py_MOD_GIL_USED) < 0) return nullptr;
#endif
  if (!module_add_classes(module.get())) return nullptr;
  PyObject* none = nullptr;
  if (!g_module.compare_exchange_strong(none, module.get(), std::memory_order_acq_rel)) return Py_NewRef(none);
  Py_INCREF(module.get());  // the cache's reference, kept for the life of the process
  return module.release();
}

}  // namespace
}  // namespace tesvori::py

PyMODINIT_FUNC PyInit_tesvori() {
  return tesvori::py::guarded<PyObject*>(nullptr, [] { return tesvori::py::init_module(); });
}
