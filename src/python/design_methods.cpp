// design_methods.cpp: the methods of HardwareDesign, each a thin shell around one
// kernel operation.
#include <optional>
#include <string>
#include <type_traits>

#include "core/hier_name.h"
#include "python/conversions.h"
#include "python/messages.h"
#include "python/method_frame.h"
#include "python/netlist_export.h"
#include "python/py_ref.h"
#include "python/signal_poll.h"
#include "sim/sim_control.h"
#include "sim/toggle_count.h"

namespace tesvori::py {
namespace {

// Ctrl-C during a long run: the signal handlers run between passes, and an exception they
// raise (KeyboardInterrupt) ends the run with the design left as far as it got.
constexpr SettleHooks kHooks{poll_signals, nullptr, 0};

// Turns a kernel Status into the Python return convention: None on success, otherwise a raised
// exception and null. The `if constexpr` picks the translation at compile time. A Status<SimError>
// goes through raise_sim_error, which keeps the exception a signal handler left pending for an
// interrupted run. Any other error type goes to raise_core_error as a RuntimeError.
template <class E>
PyObject* none_or_raise(const Status<E>& status) {
  if (status.ok()) Py_RETURN_NONE;
  if constexpr (std::is_same_v<E, SimError>)
    raise_sim_error(status.error());
  else
    raise_core_error(status.error());
  return nullptr;
}

// None or omitted: no count (one cycle).
bool convert_cycles(PyObject* obj, std::optional<uint64_t>& cycles) {
  // A null slot is an argument the caller left out, and None counts the same. In both cases
  // `cycles` stays empty.
  if (obj == nullptr || obj == Py_None) return true;
  // extract_u32 decides which values are accepted. Its result is then widened into the 64-bit
  // optional the kernel takes.
  auto n = convert_argument("cycles", obj, extract_u32);
  // An empty result means the conversion failed. Returning false makes the calling lambda return
  // null before the kernel runs.
  if (!n) return false;
  cycles = *n;
  return true;
}

// Stores `count` under `key` as a Python int. Returns false if making the key, making the int, or
// inserting fails. PyDict_SetItem takes its own references, so the two PyRefs drop theirs on
// return either way.
bool set_count(PyObject* dict, const std::string& key, uint64_t count) {
  PyRef k = utf8_str(key);
  PyRef v = PyRef::steal(PyLong_FromUnsignedLongLong(count));
  return k && v && PyDict_SetItem(dict, k.get(), v.get()) == 0;
}

// Builds either a flat dict from joined scope name to count, or (by_net) a dict from joined scope
// name to a dict of net name to count. `outer` stays in a PyRef until the end, so an early null
// return frees whatever was already built. release() hands the one new reference to the caller.
PyObject* toggle_counts(const HardwareDesign& design, ToggleCategory category, bool by_net) {
  PyRef outer = PyRef::steal(PyDict_New());
  if (!outer) return nullptr;
  if (!by_net) {
    for (const auto& [scope, count] : toggle_count_by_scope(design, category))
      if (!set_count(outer.get(), join_scope(scope), count)) return nullptr;
    return outer.release();
  }
  // Each inner dict is filled before it goes into `outer`. The dict then holds its own reference,
  // and `inner` drops its reference at the end of the iteration.
  for (const auto& [scope, signals] : toggle_count_by_net(design, category)) {
    PyRef inner = PyRef::steal(PyDict_New());
    if (!inner) return nullptr;
    for (const auto& [name, count] : signals)
      if (!set_count(inner.get(), name, count)) return nullptr;
    PyRef key = utf8_str(join_scope(scope));
    if (!key || PyDict_SetItem(outer.get(), key.get(), inner.get()) < 0) return nullptr;
  }
  return outer.release();
}

// --- the methods, in table order ---

PyObject* reset(PyObject* self, PyObject*) {
  // Methods that run or change the simulation ask for Access::Exclusive. The queries further down
  // (is_port_input, toggle_count, netlist, netlist_graph) ask for Access::Shared. Methods without
  // parameters pass no Signature and no arguments.
  return run_method(self, nullptr, nullptr, 0, nullptr, Access::Exclusive, [](HardwareDesign& d, MethodArgs) {
    reset_state(d);
    Py_RETURN_NONE;
  });
}

PyObject* eval_method(PyObject* self, PyObject*) {
  // kHooks lets a long settle stop on Ctrl-C. The resulting SimError then keeps the pending
  // KeyboardInterrupt through none_or_raise.
  return run_method(self, nullptr, nullptr, 0, nullptr, Access::Exclusive,
                    [](HardwareDesign& d, MethodArgs) { return none_or_raise(eval(d, kHooks)); });
}

constexpr const char* kCycles[] = {"cycles"};
// Both clocked methods share the one `cycles` list. The trailing 0 goes with lambdas that accept a
// null slot for it, while the methods below whose slots are never checked for null pass 2 and 1.
constexpr Signature kEvalClocked = make_signature("HardwareDesign.eval_clocked()", kCycles, 0);
constexpr Signature kEvalResetClocked = make_signature("HardwareDesign.eval_reset_clocked()", kCycles, 0);

PyObject* eval_clocked(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return run_method(self, &kEvalClocked, args, nargs, kwnames, Access::Exclusive,
                    [](HardwareDesign& d, MethodArgs a) -> PyObject* {
                      // Declared per call, so each call starts with no count. convert_cycles
                      // writes it only when a value was given.
                      std::optional<uint64_t> cycles;
                      if (!convert_cycles(a[0], cycles)) return nullptr;
                      // An empty optional goes straight to the kernel. Its one-cycle meaning lives
                      // there, not here.
                      return none_or_raise(run_clock_cycles(d, cycles, kHooks));
                    });
}

PyObject* eval_reset_clocked(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return run_method(self, &kEvalResetClocked, args, nargs, kwnames, Access::Exclusive,
                    [](HardwareDesign& d, MethodArgs a) -> PyObject* {
                      std::optional<uint64_t> cycles;
                      if (!convert_cycles(a[0], cycles)) return nullptr;
                      // Same path as eval_clocked, through the reset variant of the kernel loop.
                      return none_or_raise(run_reset_cycles(d, cycles, kHooks));
                    });
}

constexpr const char* kNetVal[] = {"net", "val"};
constexpr Signature kStickSignal = make_signature("HardwareDesign.stick_signal()", kNetVal, 2);

PyObject* stick_signal_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return run_method(self, &kStickSignal, args, nargs, kwnames, Access::Exclusive,
                    [](HardwareDesign& d, MethodArgs a) -> PyObject* {
                      // Both arguments are converted before the design is touched, so a bad `val`
                      // leaves every net as it was. Whether `net` names a real net is decided by
                      // stick_signal, whose failure none_or_raise raises.
                      auto net = convert_argument("net", a[0], extract_u32);
                      if (!net) return nullptr;
                      auto val = convert_argument("val", a[1], extract_u8);
                      if (!val) return nullptr;
                      return none_or_raise(stick_signal(d, *net, *val));
                    });
}

constexpr const char* kNet[] = {"net"};
constexpr Signature kUnstickSignal = make_signature("HardwareDesign.unstick_signal()", kNet, 1);

PyObject* unstick_signal_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return run_method(self, &kUnstickSignal, args, nargs, kwnames, Access::Exclusive,
                    [](HardwareDesign& d, MethodArgs a) -> PyObject* {
                      auto net = convert_argument("net", a[0], extract_u32);
                      if (!net) return nullptr;
                      return none_or_raise(unstick_signal(d, *net));
                    });
}

constexpr const char* kName[] = {"name"};
constexpr Signature kIsPortInput = make_signature("HardwareDesign.is_port_input()", kName, 1);

// An unknown name raises through raise_sim_error rather than returning False. Any known direction
// other than Input gives False.
PyObject* is_port_input(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return run_method(self, &kIsPortInput, args, nargs, kwnames, Access::Shared,
                    [](HardwareDesign& d, MethodArgs a) -> PyObject* {
                      auto name = convert_argument("name", a[0], extract_str);
                      if (!name) return nullptr;
                      auto direction = d.port_direction(*name);
                      if (!direction.ok()) {
                        raise_sim_error(direction.error());
                        return nullptr;
                      }
                      return PyBool_FromLong(direction.value() == PortDirection::Input);
                    });
}

constexpr const char* kToggleParams[] = {"category", "by_net"};
constexpr Signature kToggleCount = make_signature("HardwareDesign.toggle_count()", kToggleParams, 0);

PyObject* toggle_count(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return run_method(self, &kToggleCount, args, nargs, kwnames, Access::Shared,
                    [](HardwareDesign& d, MethodArgs a) -> PyObject* {
                      // The defaults match the docstring in the table. `category` is converted
                      // first, then `by_net`, then the text is parsed. A call with a wrong-typed
                      // `by_net` therefore reports that error before an unknown category name.
                      std::string_view category_text = "total";
                      if (a[0] != nullptr) {
                        auto text = convert_argument("category", a[0], extract_str);
                        if (!text) return nullptr;
                        category_text = *text;
                      }
                      bool by_net = true;
                      if (a[1] != nullptr) {
                        auto flag = convert_argument("by_net", a[1], extract_bool);
                        if (!flag) return nullptr;
                        by_net = *flag;
                      }
                      auto category = parse_toggle_category(category_text);
                      // parse_toggle_category returns empty for text it does not know. The message
                      // names the text as given.
                      if (!category) {
                        raise_message(Message::ToggleCategory, category_text);
                        return nullptr;
                      }
                      return toggle_counts(d, *category, by_net);
                    });
}

PyObject* netlist(PyObject* self, PyObject*) {
  // Shared access, like toggle_count. The export functions build the Python object and return null
  // with the error set on failure.
  return run_method(self, nullptr, nullptr, 0, nullptr, Access::Shared,
                    [](HardwareDesign& d, MethodArgs) { return export_netlist(d); });
}

PyObject* netlist_graph(PyObject* self, PyObject*) {
  return run_method(self, nullptr, nullptr, 0, nullptr, Access::Shared,
                    [](HardwareDesign& d, MethodArgs) { return export_netlist_graph(d); });
}

}  // namespace

// The table stores every function as a PyCFunction; the flags say how it is called.
#define TESVORI_FASTCALL(f) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f))

// METH_NOARGS entries are called with a null second argument. The fastcall entries are cast
// through the macro, and their flags tell the interpreter their real signature. Each docstring
// starts with the "name($self, ...)\n--\n\n" form CPython turns into __text_signature__ for
// inspect.signature. The all-null entry ends the table.
PyMethodDef design_methods[] = {
    {"reset", reset, METH_NOARGS, "reset($self)\n--\n\n"},
    {"eval", eval_method, METH_NOARGS, "eval($self)\n--\n\n"},
    {"eval_clocked", TESVORI_FASTCALL(eval_clocked), METH_FASTCALL | METH_KEYWORDS,
     "eval_clocked($self, cycles=None)\n--\n\n"},
    {"eval_reset_clocked", TESVORI_FASTCALL(eval_reset_clocked), METH_FASTCALL | METH_KEYWORDS,
     "eval_reset_clocked($self, cycles=None)\n--\n\n"},
    {"stick_signal", TESVORI_FASTCALL(stick_signal_method), METH_FASTCALL | METH_KEYWORDS,
     "stick_signal($self, net, val)\n--\n\n"},
    {"unstick_signal", TESVORI_FASTCALL(unstick_signal_method), METH_FASTCALL | METH_KEYWORDS,
     "unstick_signal($self, net)\n--\n\n"},
    {"is_port_input", TESVORI_FASTCALL(is_port_input), METH_FASTCALL | METH_KEYWORDS,
     "is_port_input($self, name)\n--\n\n"},
    {"toggle_count", TESVORI_FASTCALL(toggle_count), METH_FASTCALL | METH_KEYWORDS,
     "toggle_count($self, category=\"total\", by_net=True)\n--\n\n"},
    {"netlist", netlist, METH_NOARGS, "netlist($self)\n--\n\n"},
    {"netlist_graph", netlist_graph, METH_NOARGS, "netlist_graph($self)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace tesvori::py
