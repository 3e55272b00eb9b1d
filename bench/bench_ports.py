"""Times one read and one write of a design's ports from Python, per dtype, next to what
numpy.copyto alone costs for the same value and array, and an empty statement for the
loop's own cost.

The design is a netlist without cells whose 32-bit input a and output y are the same
nets, so a read shows what the write drove. Every write flips all 32 bits.

    python bench/bench_ports.py [--quick] [--compare DIR]

--compare DIR also measures the tesvori module found in DIR (another build, for
example the one before a change), alternating the two in subprocesses, and prints both.
"""

import json
import os
import subprocess
import sys
import tempfile
import time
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
    # CPU time: waiting for a core on a shared machine is not the code's cost.
    best = min(timeit.Timer(stmt, timer=time.process_time, globals=env).repeat(repeat, number))
    return best / (number * ops) * 1e9


def measure(quick):
    """{label: {"value", "read", "write", "copyto"}} and the empty loop's ns: per figure
    the best of `repeat` timings in each of the rounds over all rows, so that a burst
    of load on a shared machine does not decide a row."""
    number, repeat, rounds = (20_000, 3, 1) if quick else (100_000, 5, 3)
    rows = {}
    with tempfile.TemporaryDirectory() as directory:
        netlist, torder = write_netlist(directory)
        cases = []
        for label, dtype, n in CONFIGS:
            config = {}
            if dtype is not None:
                config = {p: tesvori.PortConfig(shape=(1, n), dtype=dtype) for p in ("a", "y")}
            design = tesvori.HardwareDesign(netlist, torder, config)
            ports = design.ports
            v0, v1 = values_for(dtype, n)
            twin = np.zeros_like(ports.__dict__["a"])
            ports.a = v1
            assert ports.y.tobytes() == ports.a.tobytes(), label
            cases.append((label, type(v0).__name__,
                          {"p": ports, "v0": v0, "v1": v1, "copyto": np.copyto, "twin": twin, "design": design}))
        for _ in range(rounds):
            for label, value, env in cases:
                got = {
                    "read": per_op_ns("p.y", env, 1, number, repeat),
                    "write": per_op_ns("p.a = v0; p.a = v1", env, 2, number, repeat),
                    "copyto": per_op_ns("copyto(twin, v0); copyto(twin, v1)", env, 2, number, repeat),
                }
                row = rows.setdefault(label, {"value": value, **got})
                for metric, ns in got.items():
                    row[metric] = min(row[metric], ns)
    return rows, per_op_ns("pass", {}, 1, number, repeat), (number, repeat, rounds)


def measure_in(path, quick):
    env = dict(os.environ)
    if path is not None:
        env["PYTHONPATH"] = os.pathsep.join([str(path), env.get("PYTHONPATH", "")]).rstrip(os.pathsep)
    args = [sys.executable, __file__, "--json"] + (["--quick"] if quick else [])
    out = subprocess.run(args, env=env, capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def main():
    quick = "--quick" in sys.argv
    if "--json" in sys.argv:
        rows, empty, _ = measure(quick)
        print(json.dumps({"rows": rows, "empty": empty, "module": tesvori.__file__}))
        return
    header = f"python {sys.version.split()[0]}, numpy {np.__version__}, {os.cpu_count()} cpus; ns per operation"
    if "--compare" in sys.argv:
        other = sys.argv[sys.argv.index("--compare") + 1]
        best = {}
        for _ in range(2):  # alternated, so that drifting load hits both
            for key, path in (("before", other), ("after", None)):
                got = measure_in(path, quick)
                if key in best:
                    for label, row in got["rows"].items():
                        for metric in ("read", "write", "copyto"):
                            best[key]["rows"][label][metric] = min(best[key]["rows"][label][metric], row[metric])
                else:
                    best[key] = got
        before, after = best["before"]["rows"], best["after"]["rows"]
        print(header + f", best of two alternated runs\n  before: {best['before']['module']}"
              f"\n  after:  {best['after']['module']}")
        print(f"{'port dtype':<16} {'value':<8} {'read before':>12} {'after':>7} {'write before':>13} {'after':>7} "
              f"{'copyto':>7}")
        for label in after:
            b, a = before[label], after[label]
            print(f"{label:<16} {a['value']:<8} {b['read']:12.0f} {a['read']:7.0f} {b['write']:13.0f} "
                  f"{a['write']:7.0f} {min(a['copyto'], b['copyto']):7.0f}")
        print(f"{'(empty loop)':<16} {'':<8} {best['after']['empty']:12.0f}")
        return
    rows, empty, (number, repeat, rounds) = measure(quick)
    print(header + f", best of {repeat} x {number} in each of {rounds} rounds")
    print(f"{'port dtype':<16} {'value':<8} {'read':>8} {'write':>8} {'copyto':>8} {'write-copyto':>13}")
    for label, r in rows.items():
        print(f"{label:<16} {r['value']:<8} {r['read']:8.0f} {r['write']:8.0f} {r['copyto']:8.0f} "
              f"{r['write'] - r['copyto']:13.0f}")
    print(f"{'(empty loop)':<16} {'':<8} {empty:8.0f}")


if __name__ == "__main__":
    main()
