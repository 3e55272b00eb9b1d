// test_hooks.h: settings from the environment that only test builds of the module read
// (TESVORI_TEST_HOOKS): the schedule of every new design, and a chosen evaluation poll
// that raises SIGINT itself. A shipped module has none of them: these are no-ops there.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "sim/hardware_design.h"

namespace tesvori::py {

#if TESVORI_TEST_HOOKS

// At the first import: TESVORI_SIGNAL_AT_POLL=N (N >= 1) makes the Nth evaluation poll of
// the process, counted over every design, raise SIGINT just before it checks, so that
// tests interrupt a run at a known point instead of after a guessed time. False, with
// ValueError set, for a value that is not such an N: a mistyped setting would leave a
// test's endless run uninterrupted.
bool read_import_hooks();

// Counts a poll; raises SIGINT at the chosen one.
void count_poll();

// When a design is built: TESVORI_SCHEDULE names its schedule (schedule_name.h). False,
// with ValueError set, for a name that is no schedule.
bool apply_schedule_hook(HardwareDesign& design);

// The private attributes `_schedule` (its name) and `_cell_evaluations` of a design, by
// which tests see that a hook took effect.
extern PyGetSetDef design_hook_getset[2];
#define TESVORI_DESIGN_HOOK_GETSET ::tesvori::py::design_hook_getset[0], ::tesvori::py::design_hook_getset[1],

#else

inline bool read_import_hooks() { return true; }
inline void count_poll() {}
inline bool apply_schedule_hook(HardwareDesign&) { return true; }
#define TESVORI_DESIGN_HOOK_GETSET

#endif

}  // namespace tesvori::py
