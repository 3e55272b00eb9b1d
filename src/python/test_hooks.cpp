// test_hooks.cpp: the environment settings of test builds (test_hooks.h); compiled empty
// into a shipped module.
#include "python/test_hooks.h"

#if TESVORI_TEST_HOOKS

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "python/errors.h"
#include "python/hardware_design_object.h"
#include "sim/schedule_name.h"

namespace tesvori::py {
namespace {

constexpr const char* kSignalAtPoll = "TESVORI_SIGNAL_AT_POLL";
constexpr const char* kSchedule = "TESVORI_SCHEDULE";

// Plain counters: every poll holds the interpreter lock, which the module requires.
uint64_t g_signal_at_poll = 0;  // 0: off
uint64_t g_polls = 0;

DesignObject* as_design(PyObject* obj) { return reinterpret_cast<DesignObject*>(obj); }

// The schedule that settles the design: a design that the waveform schedule does not take
// is settled by the event-driven one.
PyObject* get_schedule(PyObject* self, void*) {
  const HardwareDesign& design = as_design(self)->design;
  Schedule schedule = design.schedule();
  if (schedule == Schedule::Waveform && !design.waveform_applies()) schedule = Schedule::EventDriven;
  std::string_view name = schedule_name(schedule);
  return PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
}

PyObject* get_cell_evaluations(PyObject* self, void*) {
  return PyLong_FromUnsignedLongLong(as_design(self)->design.cell_evaluations());
}

}  // namespace

bool read_import_hooks() {
  const char* text = std::getenv(kSignalAtPoll);
  if (text == nullptr) return true;
  char* end = nullptr;
  unsigned long long n = std::strtoull(text, &end, 10);
  // strtoull also takes a sign and leading spaces.
  if (*text < '0' || *text > '9' || *end != '\0' || n == 0) {
    PyErr_Format(PyExc_ValueError, "%s must be a positive integer, not '%s'", kSignalAtPoll, text);
    return false;
  }
  g_signal_at_poll = n;
  return true;
}

void count_poll() {
  if (g_signal_at_poll != 0 && ++g_polls == g_signal_at_poll) std::raise(SIGINT);
}

bool apply_schedule_hook(HardwareDesign& design) {
  const char* text = std::getenv(kSchedule);
  if (text == nullptr) return true;
  auto schedule = schedule_named(text);
  if (!schedule) {
    set_error(PyExc_ValueError, std::string(kSchedule) + " names no schedule: '" + text + "'");
    return false;
  }
  design.set_schedule(*schedule);
  return true;
}

PyGetSetDef design_hook_getset[2] = {
    {"_schedule", get_schedule, nullptr, nullptr, nullptr},
    {"_cell_evaluations", get_cell_evaluations, nullptr, nullptr, nullptr},
};

}  // namespace tesvori::py

#endif
