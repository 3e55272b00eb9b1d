// netlist_export.h: the design's netlist as a dict and its connectivity as a networkx
// DiGraph.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "sim/hardware_design.h"

namespace tesvori::py {

// New references, or null with an exception set. The caller holds the design shared.
PyObject* export_netlist(const HardwareDesign& design);
PyObject* export_netlist_graph(const HardwareDesign& design);

}  // namespace tesvori::py
