"""A design and its Ports object refer to each other; the collector frees them."""

import gc
import weakref

import tesvori
from conftest import counter


def resident_kib():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4


def test_a_dropped_design_is_freed_by_the_collector():
    d = counter()
    array = weakref.ref(d.ports.count)  # the Ports object takes no weak references; its arrays do
    ref = weakref.ref(d)
    del d
    gc.collect()
    assert ref() is None and array() is None


def test_designs_built_in_a_loop_do_not_accumulate():
    def build(n):
        for i in range(n):
            d = counter()
            d.ports.en = 1
            d.eval_clocked(2)
            d.ports.count
            if i % 50 == 49:  # the peak, not the collector's timing, is what RSS shows
                gc.collect()

    def live():
        gc.collect()
        return sum(type(o) is tesvori.HardwareDesign for o in gc.get_objects())

    before = live()
    build(200)
    gc.collect()
    start = resident_kib()
    build(1000)
    assert live() == before
    # Each design holds well over 10 KiB of native state; a leak of 1000 would show.
    assert resident_kib() - start < 4096
