"""A design and its Ports object refer to each other; a design that nothing else refers
to is freed at once, and the Ports object keeps its design alive while it is held."""

import gc
import sys
import weakref

import numpy as np

import tesvori
from conftest import counter

PC = tesvori.PortConfig


class CollectorOff:
    def __enter__(self):
        self.was_enabled = gc.isenabled()
        gc.disable()

    def __exit__(self, *exc):
        if self.was_enabled:
            gc.enable()


def test_a_dropped_design_is_freed_at_once_without_the_collector():
    with CollectorOff():
        for _ in range(200):
            d = counter()
            d.ports.en = 1
            d.eval_clocked(2)
            refs = [weakref.ref(d), weakref.ref(d.ports.count)]  # the Ports object takes no weak references
            del d
            assert [r() for r in refs] == [None, None]


def test_the_ports_object_keeps_its_design_alive():
    d = counter()
    ports = d.ports
    ref = weakref.ref(d)
    del d
    gc.collect()
    assert ref() is not None and ref().ports is ports
    ports.en = 1
    ref().eval_clocked(3)
    assert ports.count[0] == 3
    del ports
    gc.collect()  # now the two are a cycle that only the collector sees
    assert ref() is None


def test_a_design_whose_dictionary_was_replaced_is_freed_at_once():
    with CollectorOff():
        d = counter()
        ports = d.ports
        d.__dict__ = {"ports": ports, "again": ports}
        ref = weakref.ref(d)
        del d
        assert ref() is not None  # still held through `ports`
        del ports
        gc.collect()
        assert ref() is None


def test_calls_and_port_accesses_keep_reference_counts():
    dtype = np.dtype(np.uint8)
    config = {"count": PC(shape=(1, 8), dtype=dtype), "en": PC()}
    before = [sys.getrefcount(o) for o in (dtype, config["count"], config["en"])]
    d = counter(**config)
    arrays = [d.ports.count, d.ports.en]
    counts = [sys.getrefcount(o) for o in (d, d.ports, *arrays)]
    for _ in range(3):
        d.ports.en = 1
        d.eval_clocked(2)
        d.ports.count
        d.toggle_count()
        d.is_port_input("en")
        d.netlist()
        d.netlist_graph()
    assert [sys.getrefcount(o) for o in (d, d.ports, *arrays)] == counts
    del d, arrays
    # The construction keeps nothing of its arguments (the dtype lives on in no array).
    assert [sys.getrefcount(o) for o in (dtype, config["count"], config["en"])] == before


def test_designs_built_in_a_loop_leave_no_design_object_behind():
    def live():
        gc.collect()
        return sum(type(o) is tesvori.HardwareDesign for o in gc.get_objects())

    before = live()
    for _ in range(300):
        d = counter()
        d.ports.en = 1
        d.eval_clocked(2)
        d.ports.count
    del d
    assert live() == before


def test_a_design_dropped_before_a_local_alias_of_its_ports_is_freed_at_once():
    # Locals go in order at return: `d` before `ports`, which then still holds the design.
    def run():
        d = counter()
        ports = d.ports
        ports.en = 1
        d.eval_clocked(2)
        return weakref.ref(d)

    with CollectorOff():
        refs = [run() for _ in range(50)]
        assert [r() for r in refs] == [None] * 50


def test_a_design_reached_again_keeps_its_ports_when_their_alias_goes():
    with CollectorOff():
        d = counter()
        ports = d.ports
        ref = weakref.ref(d)
        del d
        d = ref()  # no attribute read yet
        del ports
        d.ports.en = 1
        d.eval_clocked(3)
        assert d.ports.count[0] == 3 and sorted(vars(d)) == ["modules", "ports"]
        del d
    gc.collect()
    assert ref() is None


def test_a_design_reached_again_after_its_ports_held_it_has_its_ports():
    with CollectorOff():
        d = counter()
        ports = d.ports
        ref = weakref.ref(d)
        del d
        assert sorted(vars(ref())) == ["modules", "ports"] and ref().ports is ports
        ref().__dict__["again"] = ports
        ports.en = 1
        ref().eval_clocked(3)
        assert ports.count[0] == 3
    del ports
    gc.collect()
    assert ref() is None


def test_designs_parked_together_are_each_reached_with_their_ports():
    # Each design reached again puts its own entry back while the others stay parked; a
    # design that never was keeps its attributes meanwhile.
    with CollectorOff():
        kept = counter()
        pairs = [(weakref.ref(d), d.ports) for d in (counter(), counter(), counter())]
        refs = [ref for ref, _ in pairs]
        for i, (ref, ports) in enumerate(pairs):
            ports.en = 1
            ref().eval_clocked(i + 1)
            assert ref().ports is ports and ports.count[0] == i + 1
            kept.ports.en = 1
            kept.eval_clocked(1)
            kept.steps = i + 1
        assert kept.ports.count[0] == 3 and sorted(vars(kept)) == ["modules", "ports", "steps"]
        del ref, ports, pairs
    gc.collect()  # the designs reached again are cycles with their Ports objects
    assert [r() for r in refs] == [None, None, None]
    kept.eval_clocked(1)
    assert kept.ports.count[0] == 4
