"""Times one read and one write of a design's ports from Python, per dtype, next to what
numpy.copyto alone costs for the same value and array, and an empty statement for the
loop's own cost.

The design is a netlist without cells whose 32-bit input a and output y are the same
nets, so a read shows what the write drove. Every write flips all 32 bits.

    python bench/bench_ports.py [--quick]
"""

import json
import os
import sys
import tempfile
import timeit

# OpenBLAS's idle threads would otherwise spin on the cores the loops are timed on.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

import tesvori  # noqa: E402

WIDTH = 32
A, NOT_A = 0x5A5A5A5A, 0xA5A5A5A5

# (label, dtype of the PortConfig or None for the default, elements)
CONFIGS = [
    ("uint (default)", None, 1),
    ("<u4", np.uint32, 1),
    ("<i4", np.int32, 1),
    ("<f4", np.float32, 1),
    ("|u1 x4", np.uint8, 4),
    ("|b1 x32", np.bool_, 32),
]


def write_netlist(directory):
    bits = list(range(2, 2 + WIDTH))
    module = {
        "attributes": {"top": "00000000000000000000000000000001"},
        "ports": {"a": {"direction": "input", "bits": bits}, "y": {"direction": "output", "bits": bits}},
        "cells": {},
        "netnames": {"a": {"bits": bits}, "y": {"bits": bits}},
    }
    netlist = os.path.join(directory, "wires.json")
    with open(netlist, "w") as f:
        json.dump({"modules": {"wires": module}}, f)
    torder = os.path.join(directory, "wires.torder")
    with open(torder, "w") as f:
        f.write("module wires\n")
    return netlist, torder


def values_for(dtype, n):
    """Two values for the port that differ in every bit, as a write would be given them."""
    if dtype is None or dtype in (np.uint32, np.int32):
        if dtype is np.int32:
            return A, NOT_A - (1 << 32)
        return A, NOT_A
    if dtype is np.float32:
        return tuple(np.array([v], dtype=np.uint32).view(np.float32) for v in (A, NOT_A))
    if dtype is np.uint8:
        return tuple(np.array([(v >> (8 * i)) & 0xFF for i in range(4)], dtype=np.uint8) for v in (A, NOT_A))
    return tuple(np.array([(v >> i) & 1 for i in range(32)], dtype=bool) for v in (A, NOT_A))


def per_op_ns(stmt, env, ops, number, repeat):
    best = min(timeit.Timer(stmt, globals=env).repeat(repeat, number))
    return best / (number * ops) * 1e9


def main():
    quick = "--quick" in sys.argv
    number, repeat = (20_000, 3) if quick else (200_000, 7)
    with tempfile.TemporaryDirectory() as directory:
        netlist, torder = write_netlist(directory)
        rows = []
        for label, dtype, n in CONFIGS:
            config = {}
            if dtype is not None:
                config = {p: tesvori.PortConfig(shape=(1, n), dtype=dtype) for p in ("a", "y")}
            design = tesvori.HardwareDesign(netlist, torder, config)
            ports = design.ports
            v0, v1 = values_for(dtype, n)
            twin = np.zeros_like(ports.__dict__["a"])
            env = {"p": ports, "v0": v0, "v1": v1, "copyto": np.copyto, "twin": twin}
            ports.a = v1
            assert ports.y.tobytes() == ports.a.tobytes(), label
            read = per_op_ns("p.y", env, 1, number, repeat)
            write = per_op_ns("p.a = v0; p.a = v1", env, 2, number, repeat)
            copy = per_op_ns("copyto(twin, v0); copyto(twin, v1)", env, 2, number, repeat)
            rows.append((label, type(v0).__name__, read, write, copy))
        empty = per_op_ns("pass", {}, 1, number, repeat)

    print(f"python {sys.version.split()[0]}, numpy {np.__version__}, {os.cpu_count()} cpus; "
          f"ns per operation, best of {repeat} x {number}")
    print(f"{'port dtype':<16} {'value':<8} {'read':>8} {'write':>8} {'copyto':>8} {'write-copyto':>13}")
    for label, value, read, write, copy in rows:
        print(f"{label:<16} {value:<8} {read:8.0f} {write:8.0f} {copy:8.0f} {write - copy:13.0f}")
    print(f"{'(empty loop)':<16} {'':<8} {empty:8.0f}")


if __name__ == "__main__":
    main()
