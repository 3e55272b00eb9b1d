"""Times the Python round trip of one clocked step: write an input port, run one clock
cycle, read an output port (`ports.a = x; d.eval_clocked(1); d.ports.y`), on a tiny
design: a 4-bit register that loads its input on every clock edge.

Run after installing the module: python bench/bench_python.py
"""

import json
import os
import sys
import tempfile
import time

import tesvori

WIDTH = 4
REPEATS = 7
STEPS = 100_000


def write_register_netlist(directory):
    # Nets: 2 the clock, 3..6 the input a, 7..10 the output y (each a $_DFF_P_'s Q).
    a = list(range(3, 3 + WIDTH))
    y = list(range(3 + WIDTH, 3 + 2 * WIDTH))
    cells = {
        f"ff{i}": {
            "type": "$_DFF_P_",
            "connections": {"C": [2], "D": [a[i]], "Q": [y[i]]},
            "port_directions": {"C": "input", "D": "input", "Q": "output"},
        }
        for i in range(WIDTH)
    }
    module = {
        "attributes": {"top": "00000000000000000000000000000001"},
        "ports": {
            "clk": {"direction": "input", "bits": [2]},
            "a": {"direction": "input", "bits": a},
            "y": {"direction": "output", "bits": y},
        },
        "cells": cells,
        "netnames": {
            "clk": {"bits": [2]},
            "a": {"bits": a},
            "y": {"bits": y},
        },
    }
    netlist = os.path.join(directory, "register.json")
    with open(netlist, "w") as f:
        json.dump({"modules": {"register": module}}, f)
    torder = os.path.join(directory, "register.torder")
    with open(torder, "w") as f:
        f.write("module register\n" + "".join(f"  cell ff{i}\n" for i in range(WIDTH)))
    return netlist, torder


def main():
    with tempfile.TemporaryDirectory() as directory:
        netlist, torder = write_register_netlist(directory)
        design = tesvori.HardwareDesign(
            netlist, torder, {"clk": tesvori.PortConfig(clock=True, polarity=1)}
        )
    ports = design.ports
    best = float("inf")
    for _ in range(REPEATS):
        start = time.perf_counter()
        for i in range(STEPS):
            ports.a = i & 15
            design.eval_clocked(1)
            y = design.ports.y
        elapsed = time.perf_counter() - start
        best = min(best, elapsed)
        assert int(y[0]) == (STEPS - 1) & 15
    per_step = best / STEPS * 1e6
    print(f"python {sys.version.split()[0]}: {per_step:.2f} us per write + eval_clocked(1) + read "
          f"(best of {REPEATS} x {STEPS})")


if __name__ == "__main__":
    main()
