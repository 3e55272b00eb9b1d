// errors.cpp: InternalFailure, core errors as Python exceptions, the catch-all translation.
#include "python/errors.h"

#include <atomic>
#include <exception>
#include <new>
#include <string>

#include "core/internal_failure.h"
#include "python/conversions.h"
#include "python/py_ref.h"
#include "python/type_cache.h"

namespace tesvori::py {
namespace {

// Null until the class is first made, then set once by publish_once. Loads use acquire ordering to
// see the finished class object.
std::atomic<PyObject*> g_internal_failure{nullptr};

constexpr const char* kInternalFailureDoc =
    "Raised when tesvori's own code fails an internal expectation.\n"
    "\n"
    "Like SystemExit, it derives from BaseException rather than Exception, so that it\n"
    "normally travels all the way up the stack and ends the interpreter unless it is\n"
    "caught explicitly.";

// Only reads what was published and never creates. Checking for a failure therefore cannot itself
// set an error.
PyObject* created_internal_failure_type() noexcept { return g_internal_failure.load(std::memory_order_acquire); }

}  // namespace

PyRef fetch_exception() noexcept {
#if PY_VERSION_HEX >= 0x030C0000
  // Takes the pending exception and clears the indicator. Returns null when nothing is pending.
  return PyRef::steal(PyErr_GetRaisedException());
#else
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  // Before 3.12 the triple is normalised into one instance that carries its traceback. The type
  // and traceback references can then be dropped.
  if (traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  return PyRef::steal(value);
#endif
}

void restore_exception(PyRef exc) noexcept {
#if PY_VERSION_HEX >= 0x030C0000
  // Takes ownership. A null `exc` clears the indicator here but is a no-op in the older branch
  // below.
  PyErr_SetRaisedException(exc.release());
#else
  if (!exc) return;
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(exc.get()));
  // PyErr_Restore steals all three references, so the type gets one of its own first.
  Py_INCREF(type);
  PyObject* traceback = PyException_GetTraceback(exc.get());  // new reference, given to Restore
  PyErr_Restore(type, exc.release(), traceback);
#endif
}

namespace {

void display_exception(PyObject* exc) {
#if PY_VERSION_HEX >= 0x030C0000
  PyErr_DisplayException(exc);
#else
  PyRef traceback = PyRef::steal(PyException_GetTraceback(exc));
  PyErr_Display(reinterpret_cast<PyObject*>(Py_TYPE(exc)), exc, traceback.get());
#endif
}

void raise_internal_failure(std::string_view text) noexcept {
  PyObject* type = internal_failure_type();
  // When the class cannot be made, the error from its creation stays pending instead.
  if (type == nullptr) return;  // the creation's error stands in
  set_error(type, text);
}

// The exception's text stays the message alone; where the check failed goes into a note,
// which tracebacks show.
void note_location(CodeLocation where) noexcept {
  PyRef exc = fetch_exception();
  if (!exc) return;
  PyRef note = PyRef::steal(PyUnicode_FromFormat("raised by the check at %s:%u", where.file, where.line));
  if (!note || !PyRef::steal(PyObject_CallMethod(exc.get(), "add_note", "O", note.get()))) PyErr_Clear();
  restore_exception(std::move(exc));
}

}  // namespace

PyObject* internal_failure_type() noexcept {
  PyObject* type = created_internal_failure_type();
  if (type != nullptr) return type;
  // The dotted name puts the class in module tesvori_runtime. BaseException as its base keeps
  // `except Exception` from catching it.
  PyObject* made = PyErr_NewExceptionWithDoc("tesvori_runtime.InternalFailure", kInternalFailureDoc,
                                             PyExc_BaseException, nullptr);
  if (made == nullptr) return nullptr;
  // publish_once settles which object g_internal_failure keeps if two threads create it at once.
  return publish_once(g_internal_failure, made);
}

void set_error(PyObject* type, std::string_view text) noexcept {
  PyRef message = utf8_str(text);
  if (!message) return;
  PyErr_SetObject(type, message.get());
}

void raise_core_error(const CoreError& error) { set_error(PyExc_RuntimeError, error.full_text()); }

void raise_sim_error(const SimError& error) {
  if (error.kind() == SimError::Kind::Interrupted) {
    // An interrupted run expects the handler's exception to be pending. Without one,
    // InternalFailure is raised so the call does not return null with no error.
    if (PyErr_Occurred() == nullptr) raise_internal_failure("evaluation interrupted without a pending exception");
    return;
  }
  raise_core_error(CoreError(error));
}

void raise_cast_error(PyObject* obj, const char* target) noexcept {
  PyRef name = PyRef::steal(PyType_GetQualName(Py_TYPE(obj)));
  if (!name) {
    PyErr_Clear();
    // Used when the type has no readable qualified name, so the TypeError is still raised.
    name = PyRef::steal(PyUnicode_FromString("<failed to extract type name>"));
    if (!name) return;
  }
  PyErr_Format(PyExc_TypeError, "'%U' object cannot be cast as '%s'", name.get(), target);
}

void prepare_thread_for_failures() noexcept {
  // The thread-local flag costs a call into the dynamic linker per entry; the thread that
  // entered last, known by its thread state's id (unique within the interpreter, which
  // is the only one), needs none.
  static std::atomic<uint64_t> last_thread{0};
  const uint64_t id = PyThreadState_Get()->id;
  // Relaxed ordering is enough: the value only lets the same thread skip the thread-local lookup.
  if (last_thread.load(std::memory_order_relaxed) == id) return;
  static thread_local bool prepared = false;  // in the module's thread-local block
  if (prepared) {
    last_thread.store(id, std::memory_order_relaxed);
    return;
  }
  (void)abi::__cxa_get_globals();
  (void)std::uncaught_exceptions();
  try {
    // The throw and catch, together with the two calls above, make the C++ runtime set up this
    // thread's exception state now.
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
  prepared = true;
  last_thread.store(id, std::memory_order_relaxed);
}

void raise_current_exception() noexcept {
  try {
    // Rethrows the exception being handled so the catch order can sort it. std::bad_alloc derives
    // from std::exception, so it must come before that clause to become MemoryError.
    throw;
  } catch (const tesvori::InternalFailure& e) {
    raise_internal_failure(e.what());
    note_location(e.where());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    raise_internal_failure(e.what());
  } catch (...) {
    raise_internal_failure("tesvori's native code failed");
  }
}

void pass_on_foreign_failure() {
  PyObject* type = created_internal_failure_type();
  // Acts only if the class exists and the pending error is InternalFailure or a subclass. Any
  // other pending error is left as it is.
  if (type == nullptr || PyErr_Occurred() == nullptr || !PyErr_ExceptionMatches(type)) return;
  PyRef exc = fetch_exception();
  if (!exc) return;
  PyRef text = PyRef::steal(PyObject_Str(exc.get()));
  if (!text) return;
  PySys_WriteStderr("tesvori: InternalFailure raised in Python code that tesvori called:\n");
  display_exception(exc.get());
  // The new exception carries the text alone. The foreign traceback reaches the user only through
  // the report above.
  PyErr_SetObject(type, text.get());
}

}  // namespace tesvori::py
