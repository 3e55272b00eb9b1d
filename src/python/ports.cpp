// ports.cpp: the Ports attribute protocol: reading an output refreshes its array from the
// nets, assigning an input copies into its array and drives the nets.
#include "python/ports.h"

#include <atomic>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/internal_failure.h"
#include "python/conversions.h"
#include "python/copyto_shortcut.h"
#include "python/design_lifetime.h"
#include "python/errors.h"
#include "python/hardware_design_object.h"
#include "python/messages.h"
#include "python/numpy_api.h"
#include "python/port_access.h"
#include "python/port_conversion.h"
#include "python/type_cache.h"

namespace tesvori::py {
namespace {

PortsObject* as_ports(PyObject* obj) { return reinterpret_cast<PortsObject*>(obj); }

// -1 on error; a cleared object has no names.
int is_member(PyObject* set, PyObject* name) { return set == nullptr ? 0 : PySet_Contains(set, name); }

DesignObject& design_of(PortsObject* ports) {
  if (ports->design == nullptr) internal_failure("the Ports object has lost its design");
  return *reinterpret_cast<DesignObject*>(ports->design);
}

// Port accesses hold the design only while the nets are touched; a conflict there can
// only come from re-entry and is a broken expectation, not a user error.
Borrow borrow_design(DesignObject& design) {
  Borrow borrow(design.borrow, Access::Exclusive);
  if (!borrow) internal_failure(borrow_conflict_text(Access::Exclusive));
  return borrow;
}

Borrow borrow_ports(PortsObject* ports) {
  Borrow borrow(ports->borrow, Access::Shared);
  if (!borrow) internal_failure(borrow_conflict_text(Access::Shared));
  return borrow;
}

// Scratch space for port writes, taken out while in use so that re-entry gets its own.
thread_local std::vector<Bit> t_bits;

bool set_port_from_array(HardwareDesign& design, std::string_view name, PyObject* array) {
  auto type = element_type_of(array);
  if (!type) return false;
  auto shape = design.port_shape(name);
  if (!shape.ok()) {
    raise_sim_error(shape.error());
    return false;
  }
  std::vector<Bit> bits = std::move(t_bits);
  bool driven = false;
  if (array_to_bits(array, *type, (*shape)[1], bits)) {
    if (auto nets = design.port_nets(name)) {
      drive_nets(design, *nets, bits);
      driven = true;
    } else {
      raise_missing_port(name);
    }
  }
  t_bits = std::move(bits);
  return driven;
}

bool refresh_output(DesignObject& owner, std::string_view name, PyObject* array) {
  Borrow borrow = borrow_design(owner);
  HardwareDesign& design = owner.design;
  auto type = element_type_of(array);
  if (!type) return false;
  auto shape = design.port_shape(name);
  if (!shape.ok()) {
    raise_sim_error(shape.error());
    return false;
  }
  auto bits = design.read_port(name);
  if (!bits.ok()) {
    // Replaced by the bare name on the way out.
    set_error(PyExc_AttributeError, sim_error_message(bits.error()));
    return false;
  }
  return pack_bits_into_array(bits->bits, (*shape)[1], array, *type);
}

const PortSlot* find_slot(PortsObject* ports, PyObject* name) {
  return ports->table == nullptr ? nullptr : ports->table->find(name);
}

// A name that is no port, or is not an exact str: every check made afresh.
PyObject* lookup_by_text(PyObject* self, PyObject* name) {
  auto text = convert_argument("name", name, extract_str);
  if (!text) return nullptr;
  PortsObject* ports = as_ports(self);
  Borrow borrow = borrow_ports(ports);
  PyRef value = PyRef::steal(PyObject_GenericGetAttr(self, name));
  if (!value) return nullptr;
  int output = is_member(ports->outputs, name);
  if (output < 0) return nullptr;
  if (output == 0) return value.release();
  if (!refresh_output(design_of(ports), *text, value.get())) return nullptr;
  return value.release();
}

// The port's name was valid text when the table was made, and the table's direction is
// that of the name sets. A table exists only once construction has let go of the Ports
// object, which nothing borrows exclusively after that: the shared borrow could neither
// fail nor be seen, and is not taken.
PyObject* lookup_port(PyObject* self, const PortSlot& slot) {
  PortsObject* ports = as_ports(self);
  PyRef value = PyRef::steal(ports->table->value_of(self, slot));
  if (!value) return nullptr;
  if (!slot.output) return value.release();
  DesignObject& owner = design_of(ports);
  if (auto elements = direct_elements(slot, value.get(), ElementUse::Overwrite)) {
    Borrow held = borrow_design(owner);
    read_nets(owner.design, slot, *elements);
    return value.release();
  }
  if (!refresh_output(owner, slot.text, value.get())) return nullptr;
  return value.release();
}

PyObject* lookup(PyObject* self, PyObject* name) {
  const PortSlot* slot = find_slot(as_ports(self), name);
  return slot != nullptr ? lookup_port(self, *slot) : lookup_by_text(self, name);
}

PyObject* ports_getattro(PyObject* self, PyObject* name) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    PyObject* result = lookup(self, name);
    if (result == nullptr && PyErr_ExceptionMatches(PyExc_AttributeError)) {
      PyErr_Clear();
      PyRef error = PyRef::steal(PyObject_CallOneArg(PyExc_AttributeError, name));
      if (error) restore_exception(std::move(error));
    }
    return result;
  });
}

// numpy.copyto (stored, value): NumPy broadcasts and casts. The design is not held
// meanwhile, so Python code that copyto runs may itself use the ports.
bool copy_into(PyObject* stored, PyObject* value) {
  PyObject* copyto = numpy_copyto();
  if (copyto == nullptr) return false;
  PyObject* call_args[] = {stored, value};
  PyRef copied = PyRef::steal(PyObject_Vectorcall(copyto, call_args, 2, nullptr));
  return static_cast<bool>(copied);
}

// Drives the nets from the port's array as it is now, the exception of the failed
// copyto kept: NumPy may complete a copy and then raise (a warning made an error, say),
// and the nets must not keep a value that the array no longer shows.
int drive_after_failed_copy(PortsObject* ports, const PortSlot* slot, std::string_view name, PyObject* stored) {
  PyRef failure = fetch_exception();
  DesignObject& owner = design_of(ports);
  {
    Borrow held = borrow_design(owner);
    std::optional<RawElements> elements;
    if (slot != nullptr) elements = direct_elements(*slot, stored, ElementUse::Read);
    if (elements) {
      drive_nets(owner.design, *slot, *elements);
    } else if (!set_port_from_array(owner.design, name, stored)) {
      PyErr_Clear();  // the array cannot be driven at all: the copy's failure says more
    }
  }
  restore_exception(std::move(failure));
  return -1;
}

// As lookup_port, without the shared borrow of the Ports object.
int assign_port(PyObject* self, const PortSlot& slot, PyObject* value) {
  PortsObject* ports = as_ports(self);
  if (slot.output) {
    raise_message(Message::OutputPortSet, slot.text);
    return -1;
  }
  PyRef stored = PyRef::steal(ports->table->value_of(self, slot));
  if (!stored) return -1;
  auto elements = direct_elements(slot, stored.get(), ElementUse::Overwrite);
  // copyto's result for the values it takes without running Python code, which is
  // where most of a write's time would go.
  bool filled = elements && plainly_writeable(stored.get()) && copy_like_copyto(stored.get(), *elements, value);
  if (!filled) {
    if (!copy_into(stored.get(), value)) return drive_after_failed_copy(ports, &slot, slot.text, stored.get());
    // Code that copyto ran may have changed the array.
    elements = direct_elements(slot, stored.get(), ElementUse::Read);
  }
  DesignObject& owner = design_of(ports);
  Borrow held = borrow_design(owner);
  if (elements) {
    drive_nets(owner.design, slot, *elements);
    return 0;
  }
  return set_port_from_array(owner.design, slot.text, stored.get()) ? 0 : -1;
}

int assign_by_text(PyObject* self, PyObject* name, PyObject* value) {
  auto text = convert_argument("name", name, extract_str);
  if (!text) return -1;
  PortsObject* ports = as_ports(self);
  Borrow borrow = borrow_ports(ports);
  int output = is_member(ports->outputs, name);
  if (output < 0) return -1;
  if (output > 0) {
    raise_message(Message::OutputPortSet, *text);
    return -1;
  }
  int input = is_member(ports->inputs, name);
  if (input < 0) return -1;
  if (input == 0) {
    raise_missing_port(*text);
    return -1;
  }
  PyRef stored = PyRef::steal(PyObject_GenericGetAttr(self, name));
  if (!stored) return -1;
  if (!copy_into(stored.get(), value)) return drive_after_failed_copy(ports, nullptr, *text, stored.get());
  DesignObject& owner = design_of(ports);
  Borrow held = borrow_design(owner);
  return set_port_from_array(owner.design, *text, stored.get()) ? 0 : -1;
}

int assign(PyObject* self, PyObject* name, PyObject* value) {
  if (value == nullptr) {
    raise_message(Message::AttributeDelete);
    return -1;
  }
  const PortSlot* slot = find_slot(as_ports(self), name);
  return slot != nullptr ? assign_port(self, *slot, value) : assign_by_text(self, name, value);
}

int ports_setattro(PyObject* self, PyObject* name, PyObject* value) {
  return guarded<int>(-1, [&] { return assign(self, name, value); });
}

int ports_traverse(PyObject* self, visitproc visit, void* arg) noexcept {
  PortsObject* ports = as_ports(self);
  Py_VISIT(Py_TYPE(self));
  Py_VISIT(ports->inputs);
  Py_VISIT(ports->outputs);
  if (int failed = visit_held_design(ports, visit, arg)) return failed;
  if (ports->table != nullptr) {
    if (int failed = ports->table->visit(visit, arg)) return failed;
  }
#if TESVORI_MANAGED_DICT
  return visit_instance_dict(self, nullptr, visit, arg);
#else
  return visit_instance_dict(self, ports->dict, visit, arg);
#endif
}

int ports_clear(PyObject* self) {
  PortsObject* ports = as_ports(self);
  Py_CLEAR(ports->inputs);
  Py_CLEAR(ports->outputs);
  detach_design(ports);
  delete std::exchange(ports->table, nullptr);
#if TESVORI_MANAGED_DICT
  clear_instance_dict(self, nullptr);
#else
  clear_instance_dict(self, &ports->dict);
#endif
  return 0;
}

void ports_dealloc(PyObject* self) {
  // Tracked still, as the design's dealloc is, so that a Ports object its finalizer
  // keeps stays collectable.
  if (PyObject_CallFinalizerFromDealloc(self) < 0) return;
  PyTypeObject* type = Py_TYPE(self);
  PyObject_GC_UnTrack(self);
  ports_clear(self);
  as_ports(self)->borrow.~BorrowFlag();
  type->tp_free(self);
  Py_DECREF(type);
}

// Read-only: the arrays are replaced only by going around the class's own __setattr__.
PyGetSetDef ports_getset[] = {
    {"__dict__", PyObject_GenericGetDict, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

#if !TESVORI_MANAGED_DICT
PyMemberDef ports_members[] = {
    TESVORI_DICT_MEMBER(PortsObject){nullptr, 0, 0, 0, nullptr},
};
#endif

PyType_Slot ports_slots[] = {
    {Py_tp_getattro, reinterpret_cast<void*>(ports_getattro)},
    {Py_tp_setattro, reinterpret_cast<void*>(ports_setattro)},
    {Py_tp_dealloc, reinterpret_cast<void*>(ports_dealloc)},
    {Py_tp_finalize, reinterpret_cast<void*>(ports_finalize)},
    {Py_tp_traverse, reinterpret_cast<void*>(ports_traverse)},
    {Py_tp_clear, reinterpret_cast<void*>(ports_clear)},
    {Py_tp_getset, ports_getset},
#if !TESVORI_MANAGED_DICT
    {Py_tp_members, ports_members},
#endif
    {0, nullptr},
};

PyType_Spec ports_spec = {
    "builtins.Ports",
    static_cast<int>(sizeof(PortsObject)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_DISALLOW_INSTANTIATION | kDictFlags,
    ports_slots,
};

std::atomic<PyObject*> g_type{nullptr};

}  // namespace

PyObject* ports_type() noexcept { return cached_type(g_type, ports_spec); }

PyRef make_ports(PyObject* design) {
  PyObject* type = ports_type();
  if (type == nullptr) return {};
  auto* tp = reinterpret_cast<PyTypeObject*>(type);
  PyRef self = PyRef::steal(tp->tp_alloc(tp, 0));
  if (!self) return {};
  PortsObject* ports = as_ports(self.get());
  new (&ports->borrow) BorrowFlag();
  attach_ports(ports, design);
  ports->table = nullptr;
  ports->inputs = PySet_New(nullptr);
  ports->outputs = PySet_New(nullptr);
  if (ports->inputs == nullptr || ports->outputs == nullptr) return {};
  return self;
}

PyRef port_key(std::string_view name) {
  PyObject* key = utf8_str(name).release();
  if (key != nullptr) PyUnicode_InternInPlace(&key);
  return PyRef::steal(key);
}

void finish_ports(PyObject* ports, const HardwareDesign& design) {
  PortsObject* obj = as_ports(ports);
  PyRef dict = PyRef::steal(PyObject_GenericGetDict(ports, nullptr));
  if (!dict) {
    PyErr_Clear();  // every access then takes the checked path
    return;
  }
  delete std::exchange(obj->table, PortTable::build(ports, dict.get(), design).release());
}

}  // namespace tesvori::py
