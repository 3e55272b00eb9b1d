// hardware_design_type.cpp: the class HardwareDesign: layout, collector support, freeing.
#include "python/hardware_design_object.h"

#include <atomic>

#include "python/design_lifetime.h"
#include "python/test_hooks.h"
#include "python/type_cache.h"

namespace tesvori::py {
namespace {

DesignObject* as_design(PyObject* obj) { return reinterpret_cast<DesignObject*>(obj); }

int design_traverse(PyObject* self, visitproc visit, void* arg) noexcept {
  Py_VISIT(Py_TYPE(self));
#if TESVORI_MANAGED_DICT
  return visit_instance_dict(self, nullptr, visit, arg);
#else
  return visit_instance_dict(self, as_design(self)->dict, visit, arg);
#endif
}

// Dropping the instance dictionary breaks the cycle through the Ports object.
int design_clear(PyObject* self) {
#if TESVORI_MANAGED_DICT
  clear_instance_dict(self, nullptr);
#else
  clear_instance_dict(self, &as_design(self)->dict);
#endif
  return 0;
}

// The generic protocol, once a parked `ports` entry is back (design_lifetime.h). The
// class has these only while some design is parked: the interpreter does not specialize
// a lookup of its own, and a method call then makes its bound method (some 80 ns).
PyObject* design_getattro(PyObject* self, PyObject* name) {
  if (!unpark_ports(self)) return nullptr;
  return PyObject_GenericGetAttr(self, name);
}

int design_setattro(PyObject* self, PyObject* name, PyObject* value) {
  if (!unpark_ports(self)) return -1;
  return PyObject_GenericSetAttr(self, name, value);
}

PyObject* design_get_dict(PyObject* self, void* context) {
  if (!unpark_ports(self)) return nullptr;
  return PyObject_GenericGetDict(self, context);
}

int design_set_dict(PyObject* self, PyObject* value, void* context) {
  if (!unpark_ports(self)) return -1;
  return PyObject_GenericSetDict(self, value, context);
}

void design_dealloc(PyObject* self) {
  // Tracked still, so that a design its Ports object keeps alive stays collectable.
  if (PyObject_CallFinalizerFromDealloc(self) < 0) return;
  PyTypeObject* type = Py_TYPE(self);
  PyObject_GC_UnTrack(self);
  PyObject_ClearWeakRefs(self);
  detach_ports(as_design(self));
  design_clear(self);
  DesignObject* obj = as_design(self);
  if (obj->constructed) obj->design.~HardwareDesign();
  obj->borrow.~BorrowFlag();
  type->tp_free(self);
  Py_DECREF(type);
}

PyGetSetDef design_getset[] = {
    {"__dict__", design_get_dict, design_set_dict, nullptr, nullptr},
    TESVORI_DESIGN_HOOK_GETSET
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

#if !TESVORI_MANAGED_DICT
PyMemberDef design_members[] = {
    TESVORI_DICT_MEMBER(DesignObject) TESVORI_WEAKLIST_MEMBER(DesignObject){nullptr, 0, 0, 0, nullptr},
};
#endif

PyType_Slot design_slots[] = {
    {Py_tp_doc, const_cast<char*>("HardwareDesign(netlist_path, torder_path, config, hierarchy_separator=None, "
                                  "top_module=None, cell_mapping=None)\n--\n\n")},
    {Py_tp_new, reinterpret_cast<void*>(design_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(design_dealloc)},
    {Py_tp_finalize, reinterpret_cast<void*>(design_finalize)},
    {Py_tp_traverse, reinterpret_cast<void*>(design_traverse)},
    {Py_tp_clear, reinterpret_cast<void*>(design_clear)},
    {Py_tp_methods, design_methods},
    {Py_tp_getset, design_getset},
#if !TESVORI_MANAGED_DICT
    {Py_tp_members, design_members},
#endif
    {0, nullptr},
};

PyType_Spec design_spec = {
    "builtins.HardwareDesign",
    static_cast<int>(sizeof(DesignObject)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | kDictFlags | kWeakrefFlags,
    design_slots,
};

std::atomic<PyObject*> g_type{nullptr};

#if PY_VERSION_HEX >= 0x030D0000
constexpr unsigned kVersionsKept = 500;  // of the 1000 a class gets
#endif

}  // namespace

PyObject* hardware_design_type() noexcept { return cached_type(g_type, design_spec); }

void use_parked_lookup(bool on) {
  auto* type = reinterpret_cast<PyTypeObject*>(g_type.load(std::memory_order_acquire));
  if (type == nullptr) return;
  getattrofunc get = on ? design_getattro : PyObject_GenericGetAttr;
  if (type->tp_getattro == get) return;
#if PY_VERSION_HEX >= 0x030D0000
  // From 3.13 on a class is given a limited number of versions (each change takes one),
  // past which the interpreter specializes nothing on it: the hooked form stays then.
  if (!on && type->tp_versions_used >= kVersionsKept) return;
#endif
  type->tp_getattro = get;
  type->tp_setattro = on ? design_setattro : PyObject_GenericSetAttr;
  PyType_Modified(type);
}

}  // namespace tesvori::py
