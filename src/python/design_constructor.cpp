// design_constructor.cpp: HardwareDesign(netlist_path, torder_path, config, ...): the
// arguments, the kernel's construction, and the port arrays of the new design.
#include <unistd.h>

#include <cxxabi.h>

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/hier_name.h"
#include "core/internal_failure.h"
#include "python/arg_parser.h"
#include "python/conversions.h"
#include "python/errors.h"
#include "python/hardware_design_object.h"
#include "python/messages.h"
#include "python/port_config.h"
#include "python/ports.h"
#include "python/py_ref.h"
#include "python/test_hooks.h"
#include "sim/design_builder.h"

namespace tesvori::py {
namespace {

constexpr const char* kParameters[] = {"netlist_path", "torder_path",  "config",
                                       "hierarchy_separator", "top_module", "cell_mapping"};
constexpr Signature kSignature = make_signature("HardwareDesign.__new__()", kParameters, 3);

// One PortConfig of `config`, held shared until the construction ends so that code run
// meanwhile cannot change it.
struct HeldConfig {
  PyRef object;
  Borrow borrow;
  const PortConfigObject& get() const { return *reinterpret_cast<const PortConfigObject*>(object.get()); }
};

struct Arguments {
  std::string netlist_path;
  std::string torder_path;
  std::unordered_map<std::string, HeldConfig> config;
  std::optional<std::string> hierarchy_separator;
  std::optional<std::string> top_module;
  std::optional<CellMapping> cell_mapping;
};

// os.fspath, which must give a str, in the file-system encoding.
std::optional<std::string> convert_path(PyObject* obj, const char* name) {
  PyRef path = PyRef::steal(PyOS_FSPath(obj));
  if (!path) {
    wrap_argument_error(name);
    return std::nullopt;
  }
  if (!PyUnicode_Check(path.get())) {
    raise_cast_error(path.get(), "str");
    wrap_argument_error(name);
    return std::nullopt;
  }
  PyRef bytes = PyRef::steal(PyUnicode_EncodeFSDefault(path.get()));
  if (!bytes) return std::nullopt;
  return std::string(PyBytes_AS_STRING(bytes.get()), static_cast<size_t>(PyBytes_GET_SIZE(bytes.get())));
}

// The TypeErrors of these conversions name the argument; the others pass unchanged.
bool fail_argument(const char* name) {
  wrap_argument_error(name);
  return false;
}

bool cast_failure(PyObject* obj, const char* target, const char* name) {
  raise_cast_error(obj, target);
  return fail_argument(name);
}

bool convert_config(PyObject* obj, Arguments& out) {
  const char* name = "config";
  if (!PyDict_Check(obj)) return cast_failure(obj, "dict", name);
  Py_ssize_t pos = 0;
  PyObject *key, *value;
  while (PyDict_Next(obj, &pos, &key, &value)) {
    auto port = extract_str(key);
    if (!port) return fail_argument(name);
    if (!is_port_config(value)) {
      if (PyErr_Occurred()) return false;
      return cast_failure(value, "PortConfig", name);
    }
    HeldConfig held{PyRef::borrow(value), Borrow(reinterpret_cast<PortConfigObject*>(value)->borrow, Access::Shared)};
    if (!held.borrow) {
      PyErr_SetString(PyExc_RuntimeError, borrow_conflict_text(Access::Shared));
      return false;
    }
    out.config.insert_or_assign(std::string(*port), std::move(held));
  }
  return true;
}

// None or omitted: absent.
bool convert_optional_str(PyObject* obj, const char* name, std::optional<std::string>& out) {
  if (obj == nullptr || obj == Py_None) return true;
  auto text = extract_str(obj);
  if (!text) return fail_argument(name);
  out = std::string(*text);
  return true;
}

bool convert_cell_mapping(PyObject* obj, Arguments& out) {
  const char* name = "cell_mapping";
  if (obj == nullptr || obj == Py_None) return true;
  if (!PyDict_Check(obj)) return cast_failure(obj, "dict", name);
  CellMapping mapping;
  Py_ssize_t pos = 0;
  PyObject *key, *value;
  while (PyDict_Next(obj, &pos, &key, &value)) {
    auto type = extract_str(key);
    if (!type) return fail_argument(name);
    if (!PyTuple_Check(value)) return cast_failure(value, "tuple", name);
    if (PyTuple_GET_SIZE(value) != 2) {
      raise_message(Message::TupleLength, std::to_string(PyTuple_GET_SIZE(value)));
      return false;
    }
    CellMapEntry entry;
    auto replacement = extract_str(PyTuple_GET_ITEM(value, 0));
    if (!replacement) return fail_argument(name);
    entry.replacement_type = std::string(*replacement);
    PyObject* ports = PyTuple_GET_ITEM(value, 1);
    if (ports != Py_None) {
      if (!PyDict_Check(ports)) return cast_failure(ports, "dict", name);
      auto& port_map = entry.port_map.emplace();
      Py_ssize_t inner = 0;
      PyObject *from, *to;
      while (PyDict_Next(ports, &inner, &from, &to)) {
        auto from_text = extract_str(from);
        if (!from_text) return fail_argument(name);
        auto to_text = extract_str(to);
        if (!to_text) return fail_argument(name);
        port_map.insert_or_assign(std::string(*from_text), std::string(*to_text));
      }
    }
    mapping.insert_or_assign(std::string(*type), std::move(entry));
  }
  out.cell_mapping = std::move(mapping);
  return true;
}

std::optional<Arguments> convert_arguments(PyObject* args, PyObject* kwargs) {
  PyObject* a[kMaxParameters];
  if (!parse_tuple_and_dict(kSignature, args, kwargs, a)) return std::nullopt;
  Arguments out;
  auto netlist = convert_path(a[0], "netlist_path");
  if (!netlist) return std::nullopt;
  out.netlist_path = std::move(*netlist);
  auto torder = convert_path(a[1], "torder_path");
  if (!torder) return std::nullopt;
  out.torder_path = std::move(*torder);
  if (!convert_config(a[2], out)) return std::nullopt;
  if (!convert_optional_str(a[3], "hierarchy_separator", out.hierarchy_separator)) return std::nullopt;
  if (!convert_optional_str(a[4], "top_module", out.top_module)) return std::nullopt;
  if (!convert_cell_mapping(a[5], out)) return std::nullopt;
  return out;
}

bool raise_config_error(const PortConfigError& error) {
  if (const auto* fault = std::get_if<ConfigFault>(&error)) {
    bool value_error = fault->kind == ConfigFault::Kind::NoPolarity || fault->kind == ConfigFault::Kind::OnlyOneD;
    set_error(value_error ? PyExc_ValueError : PyExc_AttributeError, fault->text);
  } else {
    raise_core_error(std::get<CoreError>(error));
  }
  return false;
}

// What numpy.zeros gets for one port: the element count and the dtype (borrowed).
struct ArraySpec {
  uint32_t count = 1;
  PyObject* dtype = nullptr;
};

// A configured port: its PortConfig applied to the design (clock, reset, shape) and its
// dtype as stored, None included. Without a PortConfig: one element of numpy.uint.
std::optional<ArraySpec> configure_port(HardwareDesign& design, const std::string& name, const Arguments& args,
                                        PyObject* numpy_uint) {
  auto found = args.config.find(name);
  if (found == args.config.end()) {
    auto shape = design.port_shape(name);
    if (!shape.ok()) {
      raise_sim_error(shape.error());
      return std::nullopt;
    }
    return ArraySpec{(*shape)[0], numpy_uint};
  }
  const PortConfigObject& cfg = found->second.get();
  PortConfigValues values;
  values.shape = cfg.shape;
  values.clock = cfg.clock;
  values.reset = cfg.reset;
  if (cfg.polarity >= 0) values.polarity = static_cast<uint8_t>(cfg.polarity);
  auto applied = apply_port_config(design, name, values);
  if (!applied.ok()) {
    raise_config_error(applied.error());
    return std::nullopt;
  }
  return ArraySpec{*applied, cfg.dtype != nullptr ? cfg.dtype : Py_None};
}

// numpy.zeros(count, dtype=dtype), the function looked up anew for every port.
PyRef make_port_array(PyObject* numpy, const ArraySpec& spec) {
  PyRef zeros = PyRef::steal(PyObject_GetAttrString(numpy, "zeros"));
  if (!zeros) return {};
  PyRef kwargs = PyRef::steal(PyDict_New());
  if (!kwargs || PyDict_SetItemString(kwargs.get(), "dtype", spec.dtype) < 0) return {};
  PyRef n = PyRef::steal(PyLong_FromUnsignedLong(spec.count));
  if (!n) return {};
  PyRef zeros_args = PyRef::steal(PyTuple_Pack(1, n.get()));
  if (!zeros_args) return {};
  return PyRef::steal(PyObject_Call(zeros.get(), zeros_args.get(), kwargs.get()));
}

// The array under the port's name in the Ports object, the name among its inputs or
// outputs.
bool store_port_array(PortsObject* ports, PyObject* pdict, const std::string& name, PortDirection direction,
                      PyObject* array) {
  PyRef key = port_key(name);
  if (!key || PyDict_SetItem(pdict, key.get(), array) < 0) return false;
  PyObject* set = direction == PortDirection::Input ? ports->inputs : ports->outputs;
  return PySet_Add(set, key.get()) == 0;
}

// Configures every port and gives it its array, with the design and its Ports object
// held exclusively.
bool set_up_ports(DesignObject& owner, PyObject* ports, Arguments& args, PyObject* numpy) {
  PyRef pdict = PyRef::steal(PyObject_GenericGetDict(ports, nullptr));
  if (!pdict) return false;
  if (!PyDict_Check(pdict.get())) internal_failure("the Ports object's instance dictionary is not a dict");
  Borrow design_borrow(owner.borrow, Access::Exclusive);
  auto* ports_obj = reinterpret_cast<PortsObject*>(ports);
  Borrow ports_borrow(ports_obj->borrow, Access::Exclusive);
  if (!design_borrow || !ports_borrow) internal_failure(borrow_conflict_text(Access::Exclusive));

  HardwareDesign& design = owner.design;
  std::vector<std::string> names;
  names.reserve(design.ports().size());
  for (const auto& entry : design.ports()) names.push_back(entry.first);

  for (const std::string& name : names) {
    auto direction = design.port_direction(name);
    if (!direction.ok()) {
      raise_sim_error(direction.error());
      return false;
    }
    PyRef uint;
    if (args.config.find(name) == args.config.end()) {
      uint = PyRef::steal(PyObject_GetAttrString(numpy, "uint"));
      if (!uint) return false;
    }
    auto spec = configure_port(design, name, args, uint.get());
    if (!spec) return false;
    PyRef array = make_port_array(numpy, *spec);
    if (!array || !store_port_array(ports_obj, pdict.get(), name, *direction, array.get())) return false;
  }
  return true;
}

// The files may be FIFOs that a thread of this process writes, or block in open() until
// a writer comes: the lock is released around their system calls, and Ctrl-C (or any
// signal handler that raises) ends the read with that handler's exception.
struct ReleasedLock {
  PyThreadState* saved = nullptr;
};

void release_lock(void* user) { static_cast<ReleasedLock*>(user)->saved = PyEval_SaveThread(); }

// At exit the interpreter (3.11 to 3.13) ends a thread that asks for the lock back with
// pthread_exit. Its forced unwind would pass the core's frames, where a destructor cannot
// let it through, and this call's own, whose owners would release Python objects without
// the lock while the main thread finalizes: the thread is parked here instead, holding
// nothing, as later interpreters park it themselves, until the process ends.
void take_lock(void* user) {
  auto* lock = static_cast<ReleasedLock*>(user);
  PyThreadState* saved = std::exchange(lock->saved, nullptr);
  if (saved == nullptr) return;
  try {
    PyEval_RestoreThread(saved);
  } catch (abi::__forced_unwind&) {
    for (;;) pause();
  }
}

bool signal_raised(void*) { return PyErr_CheckSignals() != 0; }

// A new design object with an empty instance dictionary. Python 3.12 keeps a class's
// instance attributes in the object itself, and specializes lookups of them and method
// calls only so; it sets that up in object.__new__, not in the allocation.
PyRef allocate_design(PyTypeObject* type) {
#if PY_VERSION_HEX >= 0x030C0000 && PY_VERSION_HEX < 0x030D0000
  PyRef no_args = PyRef::steal(PyTuple_New(0));
  if (!no_args) return {};
  return PyRef::steal(PyBaseObject_Type.tp_new(type, no_args.get(), nullptr));
#else
  return PyRef::steal(type->tp_alloc(type, 0));
#endif
}

// `ports` and `modules` into the instance dictionary, in the form whose lookups the
// interpreter specializes: on 3.12 the attributes in the object itself (the dictionary
// is made only when asked for); otherwise a dictionary of one table of its own, which
// 3.13 would otherwise share with the class's keys and then not specialize.
bool set_design_attributes(PyObject* self, PyObject* ports, PyObject* modules) {
  PyRef ports_key = PyRef::steal(PyUnicode_InternFromString("ports"));
  PyRef modules_key = PyRef::steal(PyUnicode_InternFromString("modules"));
  if (!ports_key || !modules_key) return false;
#if PY_VERSION_HEX >= 0x030C0000 && PY_VERSION_HEX < 0x030D0000
  return PyObject_GenericSetAttr(self, ports_key.get(), ports) == 0 &&
         PyObject_GenericSetAttr(self, modules_key.get(), modules) == 0;
#else
  PyRef dict = PyRef::steal(PyDict_New());
  return dict && PyDict_SetItem(dict.get(), ports_key.get(), ports) == 0 &&
         PyDict_SetItem(dict.get(), modules_key.get(), modules) == 0 &&
         PyObject_GenericSetDict(self, dict.get(), nullptr) == 0;
#endif
}

// The class cannot be subclassed, so the instance is always a HardwareDesign.
PyObject* construct(PyObject* args, PyObject* kwargs) {
  auto arguments = convert_arguments(args, kwargs);
  if (!arguments) return nullptr;
  Arguments& a = *arguments;

  ReleasedLock lock;
  FileReadHooks file_hooks{release_lock, take_lock, signal_raised, &lock};
  auto built = build_hardware_design(a.netlist_path, a.torder_path, a.hierarchy_separator, a.top_module,
                                     a.cell_mapping ? &*a.cell_mapping : nullptr, file_hooks);
  if (!built.ok()) {
    if (PyErr_Occurred() == nullptr) raise_core_error(built.error());  // else a signal handler's exception
    return nullptr;
  }
  std::vector<std::string> modules;
  modules.reserve(built->netlist().scopes.size());
  for (const auto& scope : built->netlist().scopes) modules.push_back(join_scope(scope));

  PyObject* class_object = hardware_design_type();
  if (class_object == nullptr) return nullptr;
  auto* design_type = reinterpret_cast<PyTypeObject*>(class_object);
  PyRef self = allocate_design(design_type);
  if (!self) return nullptr;
  auto* owner = reinterpret_cast<DesignObject*>(self.get());
  new (&owner->borrow) BorrowFlag();
  new (&owner->design) HardwareDesign(std::move(built).value());
  owner->constructed = true;
  owner->ports = nullptr;
  owner->ports_parked = false;
  if (!apply_schedule_hook(owner->design)) return nullptr;

  PyRef numpy = PyRef::steal(PyImport_ImportModule("numpy"));
  if (!numpy) return nullptr;
  PyRef ports = make_ports(self.get());
  if (!ports) return nullptr;
  if (!set_up_ports(*owner, ports.get(), a, numpy.get())) return nullptr;
  finish_ports(ports.get(), owner->design);
  a.config.clear();

  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(modules.size())));
  if (!list) return nullptr;
  for (size_t i = 0; i < modules.size(); ++i) {
    PyRef text = utf8_str(modules[i]);
    if (!text) return nullptr;
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), text.release());
  }
  if (!set_design_attributes(self.get(), ports.get(), list.get())) return nullptr;
  return self.release();
}

}  // namespace

PyObject* design_new(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&] { return construct(args, kwargs); });
}

}  // namespace tesvori::py
