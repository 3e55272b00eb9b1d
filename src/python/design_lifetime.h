// design_lifetime.h: how a design and its Ports object keep each other alive.
//
// The design's instance dictionary holds its Ports object, and the Ports object must keep
// its design alive. Were that a plain cycle, a dropped design, with all its native
// memory, would wait for the cyclic collector, which does not see that memory. So the
// Ports object holds its design only once something besides the design holds the Ports
// object: a design that nothing refers to any more is freed at once. When such a design
// is about to be freed and its Ports object is still held elsewhere (`ports = d.ports`
// outliving `d`), its finalizer makes the Ports object's reference strong and takes the
// `ports` entry out of the design's dictionary ("parks" it): nothing then refers from
// the design to the Ports object, and the two go when the last reference to the Ports
// object does. Should the design be reached again meanwhile (a weak reference, the
// collector's lists), its next attribute or `__dict__` access puts the entry back, as
// does the Ports object's finalizer should its last reference go while the design is held
// elsewhere; the two are then an ordinary cycle for the collector.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/hardware_design_object.h"
#include "python/ports.h"

namespace tesvori::py {

// Ties a new Ports object to its design, without a strong reference yet.
void attach_ports(PortsObject* ports, PyObject* design);

// Cuts the tie from the Ports side (its clear and dealloc); the design's reference, if
// it was strong, is released.
void detach_design(PortsObject* ports);

// The Ports object's finalizer: keeps it, back in its design's dictionary, when it is
// about to be freed while it holds a parked design that something else holds too.
void ports_finalize(PyObject* self);

// Visits the design only when the Ports object holds it.
int visit_held_design(PortsObject* ports, visitproc visit, void* arg);

// The design's finalizer, and the cut from the design side when it is freed.
void design_finalize(PyObject* self);
void detach_ports(DesignObject* design);

// Puts a parked `ports` entry back, unless the dictionary has one by then; false with
// the error set when that fails. Called before every attribute or dictionary access.
bool unpark_ports(PyObject* self);

}  // namespace tesvori::py
