// module.cpp: the extension module tesvori and its initialisation.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace {

PyModuleDef tesvori_module = {
    PyModuleDef_HEAD_INIT,
    "tesvori",
    "",
    -1,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_tesvori() noexcept {
  PyObject* module = PyModule_Create(&tesvori_module);  // new reference
  if (module == nullptr) return nullptr;
#if PY_VERSION_HEX >= 0x030D0000 && defined(Py_GIL_DISABLED)
  PyUnstable_Module_SetGIL(module, Py_MOD_GIL_USED);
#endif
  return module;
}
