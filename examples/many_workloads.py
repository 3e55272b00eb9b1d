"""Simulates the counter of counter.v over several stimulus sets at once, one design per
worker process, and sums their toggle counts.

A design cannot be pickled, so it cannot be sent to a worker or returned from one: each
worker builds its own from the files once, and runs every workload it is given on it,
from a reset() to the start. Only the stimulus and the counts cross between processes.

Run from the repository root after `bash scripts/setup.sh` or `bash scripts/example.sh`:
    .venv/bin/python examples/many_workloads.py [WORKLOADS CYCLES WORKERS]
"""

import concurrent.futures
import sys
from pathlib import Path

import numpy as np

import tesvori

HERE = Path(__file__).resolve().parent

_design = None  # the design of this worker process


def build_design():
    return tesvori.HardwareDesign(HERE / "counter.json", HERE / "counter.torder", {
        "clk": tesvori.PortConfig(clock=True, polarity=1),
        "rst": tesvori.PortConfig(reset=True, polarity=1),
    })


def start_worker():
    global _design
    _design = build_design()


def run_workload(enables, design=None):
    """Toggle counts of one workload: a reset, then one clock cycle per value of the
    enable."""
    d = design or _design
    d.reset()
    d.eval_reset_clocked(1)
    for en in enables:
        d.ports.en = en
        d.eval_clocked()
    return d.toggle_count()


def add_counts(total, counts):
    for scope, signals in counts.items():
        into = total.setdefault(scope, {})
        for name, count in signals.items():
            into[name] = into.get(name, 0) + count
    return total


def workloads(n, cycles, seed=1):
    """n random enable sequences, as lists of 0 and 1."""
    rng = np.random.default_rng(seed)
    return [rng.integers(0, 2, cycles).tolist() for _ in range(n)]


def simulate(stimuli, workers=None):
    """The toggle counts of every workload, summed."""
    total = {}
    with concurrent.futures.ProcessPoolExecutor(workers, initializer=start_worker) as pool:
        for counts in pool.map(run_workload, stimuli):
            add_counts(total, counts)
    return total


def main(argv):
    n, cycles, workers = (int(a) for a in argv[1:4]) if len(argv) > 1 else (8, 1000, 4)
    total = simulate(workloads(n, cycles), workers)
    print(f"{n} workloads of {cycles} cycles on {workers} workers, toggles summed:")
    for scope, signals in sorted(total.items()):
        print(f"  {scope or '<top>'}: {sum(signals.values())}")
    for name in ("clk", "rst", "en", "count", "gray", "at_max"):
        print(f"  {name}: {total[''][name]}")


if __name__ == "__main__":
    main(sys.argv)
