// port_config.cpp: PortConfig's constructor, attributes and collector support.
#include "python/port_config.h"

#include <atomic>
#include <new>

#include "python/arg_parser.h"
#include "python/conversions.h"
#include "python/errors.h"
#include "python/messages.h"
#include "python/py_ref.h"
#include "python/type_cache.h"

namespace tesvori::py {
namespace {

// The cast is valid only for objects whose type was checked first: the getters and setters go
// through check_receiver, and the slot functions are installed on this type alone.
PortConfigObject* as_config(PyObject* obj) { return reinterpret_cast<PortConfigObject*>(obj); }

// The order is load-bearing: a[i] follows it in construct, and field_name indexes it by Field's
// numeric value, so it must match Field's enumerators one for one.
constexpr const char* kParameters[] = {"shape", "dtype", "clock", "reset", "polarity"};
constexpr Signature kSignature = make_signature("PortConfig.__new__()", kParameters, 0);

PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  PyObject* a[kMaxParameters];
  // Each parameter lands at its position in kParameters, and one not given stays null, which is
  // why every later step tests a[i] against nullptr.
  if (!parse_tuple_and_dict(kSignature, args, kwargs, a)) return nullptr;

  // An omitted shape defaults to (1, 1).
  ShapePair shape{1, 1};
  if (a[0] != nullptr) {
    auto s = convert_argument("shape", a[0], extract_shape);
    if (!s) return nullptr;
    shape = *s;
  }
  PyRef dtype;
  // Passing None is the same as omitting dtype: both fall through to numpy.uint further down.
  if (a[1] != nullptr && a[1] != Py_None) dtype = PyRef::borrow(a[1]);
  // flags[0] is clock and flags[1] is reset, read from a[2] and a[3]; kParameters[2 + i] gives the
  // conversion error the right parameter name.
  bool flags[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    if (a[2 + i] == nullptr) continue;
    auto b = convert_argument(kParameters[2 + i], a[2 + i], extract_bool);
    if (!b) return nullptr;
    flags[i] = *b;
  }
  // -1 marks an absent polarity; extract_u8 yields 0 to 255, so an int16_t holds every value plus
  // the marker without collision.
  int16_t polarity = -1;
  if (a[4] != nullptr && a[4] != Py_None) {
    auto p = convert_argument("polarity", a[4], extract_u8);
    if (!p) return nullptr;
    polarity = *p;
  }
  // NumPy is imported only when no dtype was given, and an import failure is returned as it
  // stands.
  if (!dtype) {
    PyRef numpy = PyRef::steal(PyImport_ImportModule("numpy"));
    if (!numpy) return nullptr;
    dtype = PyRef::steal(PyObject_GetAttrString(numpy.get(), "uint"));
    if (!dtype) return nullptr;
  }

  // Every argument is converted before allocating, so a bad argument leaves no half-built object
  // to tear down.
  PyRef self = PyRef::steal(type->tp_alloc(type, 0));
  if (!self) return nullptr;
  PortConfigObject* cfg = as_config(self.get());
  // tp_alloc returns raw memory and runs no C++ constructor, so BorrowFlag is built in place here
  // and destroyed by hand in config_dealloc.
  new (&cfg->borrow) BorrowFlag();
  cfg->shape = shape;
  // The strong reference moves into the object, which config_clear later drops.
  cfg->dtype = dtype.release();
  cfg->clock = flags[0];
  cfg->reset = flags[1];
  cfg->polarity = polarity;
  return self.release();
}

PyObject* config_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&] { return construct(type, args, kwargs); });
}

int config_traverse(PyObject* self, visitproc visit, void* arg) noexcept {
  // An instance of a heap type holds a reference to its type, released in config_dealloc, so the
  // collector must see it.
  Py_VISIT(Py_TYPE(self));
  Py_VISIT(as_config(self)->dtype);
  return 0;
}

int config_clear(PyObject* self) {
  Py_CLEAR(as_config(self)->dtype);
  return 0;
}

void config_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  // Untracking comes first so the collector never walks a half-torn-down object.
  PyObject_GC_UnTrack(self);
  config_clear(self);
  as_config(self)->borrow.~BorrowFlag();
  // The type is saved beforehand because self is freed here, and its reference is dropped only
  // after the memory is gone.
  type->tp_free(self);
  Py_DECREF(type);
}

// The values travel as getset closures and index kParameters, so they must stay 0 to 4 in this
// order.
enum class Field : intptr_t { Shape, Dtype, Clock, Reset, Polarity };

Field field_of(void* closure) { return static_cast<Field>(reinterpret_cast<intptr_t>(closure)); }

bool check_receiver(PyObject* self) {
  if (is_port_config(self)) return true;
  // is_port_config can fail on its own when creating the class fails, and that error must not be
  // replaced.
  if (!PyErr_Occurred()) raise_cast_error(self, "PortConfig");
  return false;
}

PyObject* read_field(PyObject* self, Field field) {
  if (!check_receiver(self)) return nullptr;
  PortConfigObject* cfg = as_config(self);
  // A shared borrow fails while a conflicting borrow is held, and is reported as RuntimeError.
  Borrow borrow(cfg->borrow, Access::Shared);
  if (!borrow) {
    PyErr_SetString(PyExc_RuntimeError, borrow_conflict_text(Access::Shared));
    return nullptr;
  }
  switch (field) {
    case Field::Shape: return Py_BuildValue("(II)", cfg->shape[0], cfg->shape[1]);
    case Field::Dtype: return Py_NewRef(cfg->dtype != nullptr ? cfg->dtype : Py_None);
    case Field::Clock: return PyBool_FromLong(cfg->clock);
    case Field::Reset: return PyBool_FromLong(cfg->reset);
    case Field::Polarity:
      if (cfg->polarity < 0) Py_RETURN_NONE;
      return PyLong_FromLong(cfg->polarity);
  }
  return nullptr;
}

const char* field_name(Field field) { return kParameters[static_cast<intptr_t>(field)]; }

int write_field(PyObject* self, PyObject* value, Field field) {
  // A null value is a delete request, and no field can be deleted.
  if (value == nullptr) {
    raise_message(Message::AttributeDelete);
    return -1;
  }
  // The value is converted before the receiver is looked at.
  ShapePair shape{};
  bool flag = false;
  int16_t polarity = -1;
  switch (field) {
    case Field::Shape: {
      auto s = convert_argument(field_name(field), value, extract_shape);
      if (!s) return -1;
      shape = *s;
      break;
    }
    case Field::Clock:
    case Field::Reset: {
      auto b = convert_argument(field_name(field), value, extract_bool);
      if (!b) return -1;
      flag = *b;
      break;
    }
    case Field::Polarity:
      if (value != Py_None) {
        auto p = convert_argument(field_name(field), value, extract_u8);
        if (!p) return -1;
        polarity = *p;
      }
      break;
    // Any object is stored as dtype, None included, without conversion; the getter returns it
    // unchanged.
    case Field::Dtype:
      break;
  }
  if (!check_receiver(self)) return -1;
  PortConfigObject* cfg = as_config(self);
  // The exclusive borrow is taken only after conversion, so a failed conversion never touches the
  // flag.
  Borrow borrow(cfg->borrow, Access::Exclusive);
  if (!borrow) {
    PyErr_SetString(PyExc_RuntimeError, borrow_conflict_text(Access::Exclusive));
    return -1;
  }
  switch (field) {
    case Field::Shape: cfg->shape = shape; break;
    case Field::Clock: cfg->clock = flag; break;
    case Field::Reset: cfg->reset = flag; break;
    case Field::Polarity: cfg->polarity = polarity; break;
    case Field::Dtype: {
      // The new reference is stored before the old one is released, so any Python code run by that
      // release sees a complete object.
      PyObject* old = cfg->dtype;
      cfg->dtype = Py_NewRef(value);
      borrow.reset();  // the old dtype's release may run Python code
      Py_XDECREF(old);
      break;
    }
  }
  return 0;
}

PyObject* config_get(PyObject* self, void* closure) {
  return guarded<PyObject*>(nullptr, [&] { return read_field(self, field_of(closure)); });
}

int config_set(PyObject* self, PyObject* value, void* closure) {
  return guarded<int>(-1, [&] { return write_field(self, value, field_of(closure)); });
}

// closure_of and field_of are inverses through intptr_t, so each closure carries its Field as a
// pointer-sized integer.
void* closure_of(Field field) { return reinterpret_cast<void*>(static_cast<intptr_t>(field)); }

PyGetSetDef config_getset[] = {
    {"shape", config_get, config_set, nullptr, closure_of(Field::Shape)},
    {"dtype", config_get, config_set, nullptr, closure_of(Field::Dtype)},
    {"clock", config_get, config_set, nullptr, closure_of(Field::Clock)},
    {"reset", config_get, config_set, nullptr, closure_of(Field::Reset)},
    {"polarity", config_get, config_set, nullptr, closure_of(Field::Polarity)},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The "--" line marks the text before it as the signature that introspection shows.
PyType_Slot config_slots[] = {
    {Py_tp_doc, const_cast<char*>("PortConfig(shape=..., dtype=None, clock=False, reset=False, polarity=None)\n--\n\n")},
    {Py_tp_new, reinterpret_cast<void*>(config_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(config_dealloc)},
    {Py_tp_traverse, reinterpret_cast<void*>(config_traverse)},
    {Py_tp_clear, reinterpret_cast<void*>(config_clear)},
    {Py_tp_getset, config_getset},
    {0, nullptr},
};

// Py_TPFLAGS_HAVE_GC requires the traverse and clear slots given above.
PyType_Spec config_spec = {
    "builtins.PortConfig",
    static_cast<int>(sizeof(PortConfigObject)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC,
    config_slots,
};

std::atomic<PyObject*> g_type{nullptr};

}  // namespace

// The class is built from config_spec on the first call and cached in g_type.
PyObject* port_config_type() noexcept { return cached_type(g_type, config_spec); }

}  // namespace tesvori::py
