// errors.h: how failures reach Python: core errors as RuntimeError, broken internal
// expectations as InternalFailure, and the one catch-all that every entry point uses.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cxxabi.h>

#include <string_view>

#include "core/core_error.h"
#include "core/sim_error.h"
#include "python/py_ref.h"

namespace tesvori::py {

// The class InternalFailure (borrowed), created on first use and then kept for the life
// of the process. Null, with the creation's error set, when it cannot be made.
PyObject* internal_failure_type() noexcept;

// The pending exception as one normalised object (null when none), and back.
PyRef fetch_exception() noexcept;
void restore_exception(PyRef exc) noexcept;

// Sets an exception of `type` whose single argument is `text` (invalid UTF-8 replaced).
void set_error(PyObject* type, std::string_view text) noexcept;

// error_to_runtime_error: RuntimeError with the error's full text (message and causes).
void raise_core_error(const CoreError& error);
// As raise_core_error, except that an interrupted run keeps the exception that the
// signal handler left pending (KeyboardInterrupt, usually).
void raise_sim_error(const SimError& error);

// "'{}' object cannot be cast as '{}'", the object's type by its qualified name.
void raise_cast_error(PyObject* obj, const char* target) noexcept;

// Turns the C++ exception being handled into a Python exception: tesvori::InternalFailure
// and any other std::exception become InternalFailure with their text, std::bad_alloc
// MemoryError. Call only from a catch block.
void raise_current_exception() noexcept;

// Called when an entry point fails without a C++ exception: an InternalFailure pending
// now came back from Python code that the call ran (NumPy, a dtype, __index__, ...). It
// is reported on standard error with its traceback and raised afresh with its text.
void pass_on_foreign_failure();

// The one translation around every entry point from the interpreter: no C++ exception
// crosses into Python. `failure` is the slot's error value (null or -1).
//
// Neither this nor the slots are noexcept, for one reason: at exit the interpreter ends
// a daemon thread that waits for its lock with pthread_exit, whose forced unwind must
// pass through every frame of the call the thread is in (swallowing it aborts the
// process, and a noexcept frame would end it too).
// Makes the thread's first C++ exception independent of a first-time allocation: the
// runtime's per-thread exception state and this module's thread-local block are made on
// the thread's first entry, while memory is still there, instead of inside the first
// throw of std::bad_alloc, where failing to make them ends the process.
void prepare_thread_for_failures() noexcept;

// The handler of the forced unwind binds a reference to an object that does not exist,
// which UBSan reports; nothing reads it. (The compiler does not inline a body with other
// sanitizer settings into this, so the bodies stay checked.)
template <class R, class Body>
__attribute__((no_sanitize("undefined"))) R guarded(R failure, Body&& body) {
  prepare_thread_for_failures();
  try {
    R result = body();
    if (result != failure) return result;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    raise_current_exception();
    return failure;
  }
  pass_on_foreign_failure();
  return failure;
}

}  // namespace tesvori::py
