"""Cycles per second of whole designs driven from Python, measured in one run:

  replay     cycle by cycle from Python, as the conformance tests drive a design: per
             step every input written through `ports`, eval(), every output read,
             eval_clocked(1), every output read (combinational designs: no clock step);
  clocked    eval_clocked(N) with the inputs of the replay's last step held;
  ports      microseconds per replay step spent in its port writes and reads alone
             (the same accesses without evaluating), the cap they put on the replay.

Two comparisons, each with its ratio:
  - the design's own schedule against the full-pass reference (TESVORI_SCHEDULE=full,
    which only a test build of the module reads: scripts/test.sh makes them,
    build/venv-*);
  - with --compare DIR, this module against the one found in DIR (another build, for
    example the one before a change), both under the design's own schedule.

Designs: the picorv32 fixtures (gate level and ASAP7, from ../shared) and the
conformance designs in every flavour (synthesized with Yosys first; pass --work DIR to
keep the netlists for the next run). Each design and module or schedule runs in a
subprocess of its own, since the schedule is chosen when a design is built. "same" says
whether both read identical outputs.

    python bench/bench_cycles.py [--quick] [--cycles N] [--rounds R] [--work DIR] [--only NAME ...]
                                 [--compare DIR]

Times are the process's CPU time, so that waiting for a core on a shared machine is not
counted, and every figure is the best of R rounds (default 2) that alternate the two
sides, within a round the best of the runs that fit in about a second: the load drifts,
and the best run is the one least disturbed by it. Each process starts its heap at an
offset of its own, since where a design's arrays fall changes its speed; use more rounds
(--rounds 6) when the ratio matters. Pin the run to one core (`taskset -c
N python bench/bench_cycles.py ...`); the subprocesses keep the pinning.
"""

import argparse
import gzip
import hashlib
import json
import os
import random
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
CONFORMANCE = REPO / "tests" / "conformance"


def worker(spec):
    """Runs one design under the schedule this process was started with; prints JSON."""
    # Evaluation speed depends by up to a fifth on where the design's arrays fall in
    # memory relative to each other; a heap offset drawn per process lets the rounds try
    # several such layouts, of which the best runs are compared.
    spec["heap_offset"] = bytearray(random.randrange(1 << 16))
    sys.path.insert(0, str(CONFORMANCE))
    import replay
    import tesvori

    clock, reset = spec["clock"], spec["reset"]
    ports = [tuple(p) for p in spec["ports"]]
    cfg = replay.port_config(ports, clocked=False, reset=False)
    if clock:
        cfg[clock[0]] = tesvori.PortConfig(clock=True, polarity=clock[1])
    if reset:
        cfg[reset[0]] = tesvori.PortConfig(reset=True, polarity=reset[1])
    d = tesvori.HardwareDesign(spec["netlist"], spec["torder"], cfg)
    wanted = os.environ.get("TESVORI_SCHEDULE")
    if wanted is not None and getattr(d, "_schedule", None) != wanted:
        sys.exit("the reference needs a test build of the module (cmake.define.TESVORI_TEST_HOOKS=ON)")
    ins = {n: w for n, dirn, w in ports if dirn == "input"}
    outs = [(n, w) for n, dirn, w in ports if dirn == "output"]
    steps = spec["steps"]

    def run_replay():
        seen = []
        if reset and clock:
            d.eval_reset_clocked(spec["reset_cycles"])
        for values in steps:
            for name, value in values.items():
                replay.write_port(d, name, ins[name], value)
            d.eval()
            seen.append([replay.read_port(d, n, w) for n, w in outs])
            if clock:
                d.eval_clocked(1)
                seen.append([replay.read_port(d, n, w) for n, w in outs])
        return seen

    best, seen, spent, runs = float("inf"), None, 0.0, 0
    while runs < spec["max_runs"] and (runs == 0 or spent < spec["budget"]):
        d.reset()
        t = time.process_time()
        seen = run_replay()
        elapsed = time.process_time() - t
        best, spent, runs = min(best, elapsed), spent + elapsed, runs + 1
    result = {"replay": len(steps) / best, "digest": hashlib.sha1(repr(seen).encode()).hexdigest()}

    # The replay's port accesses alone: the same writes and reads without evaluating.
    per_step = 2 if clock else 1
    t = time.process_time()
    for values in steps:
        for name, value in values.items():
            replay.write_port(d, name, ins[name], value)
        for _ in range(per_step):
            for n, w in outs:
                replay.read_port(d, n, w)
    result["ports_us"] = (time.process_time() - t) / len(steps) * 1e6
    if clock:
        best, finals, spent, runs = float("inf"), [], 0.0, 0
        while runs < spec["max_runs"] and (runs == 0 or spent < spec["budget"]):
            t = time.process_time()
            d.eval_clocked(spec["cycles"])
            elapsed = time.process_time() - t
            finals.append([replay.read_port(d, n, w) for n, w in outs])
            best, spent, runs = min(best, elapsed), spent + elapsed, runs + 1
        result["clocked"] = spec["cycles"] / best
        result["digest"] += hashlib.sha1(repr(finals[0]).encode()).hexdigest()[:8]
    print(json.dumps(result))


def picorv32_specs(work):
    base = REPO.parent / "shared" / "fixtures" / "picorv32"
    specs = []
    for flavour in ("gate", "asap7"):
        src = base / flavour
        if not (src / "netlist.json.gz").is_file():
            print(f"(picorv32 {flavour}: fixture absent, left out)")
            continue
        netlist = Path(work) / f"picorv32-{flavour}.json"
        if not netlist.exists():
            netlist.write_bytes(gzip.decompress((src / "netlist.json.gz").read_bytes()))
        golden = json.loads((src / "golden.json").read_text())
        ports = [(p["name"], p["direction"], p["width"]) for p in golden["ports"]]
        clock = golden["clock"]
        specs.append({
            "name": "picorv32", "flavour": flavour, "netlist": str(netlist), "torder": str(src / "torder.txt"),
            "ports": ports, "clock": [clock["name"], clock["polarity"]], "reset": None, "reset_cycles": 0,
            "steps": [step["inputs"] for step in golden["steps"]],
            "cells": golden.get("cell_count"),
        })
    return specs


def conformance_specs(work, jobs):
    sys.path.insert(0, str(CONFORMANCE))
    import flow
    import reference

    missing = flow.tool_missing()
    if missing:
        print(f"(conformance designs left out: {missing})")
        return []
    nets = flow.synthesize_all(work, jobs=jobs)
    specs = []
    for (name, flavour), net in sorted(nets.items()):
        design = net.design
        specs.append({
            "name": name, "flavour": flavour, "netlist": str(net.json), "torder": str(net.torder),
            "ports": net.ports, "clock": ["clk", 1] if design.clocked else None,
            "reset": ["rst", 1] if design.reset else None, "reset_cycles": flow.RESET_CYCLES,
            "steps": reference.stimulus(design, net.ports), "cells": sum(net.cell_types.values()),
        })
    return specs


def run_worker(spec, side):
    """side: ("schedule", "full" or None for the design's own), or ("module", DIR or None
    for the one this interpreter imports)."""
    kind, value = side
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    env.pop("TESVORI_SCHEDULE", None)
    if kind == "schedule" and value is not None:
        env["TESVORI_SCHEDULE"] = value
    if kind == "module" and value is not None:
        env["PYTHONPATH"] = os.pathsep.join([value, env.get("PYTHONPATH", "")]).rstrip(os.pathsep)
    r = subprocess.run([sys.executable, __file__, "--worker"], input=json.dumps(spec), env=env,
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError(f"{spec['name']}/{spec['flavour']} ({value or 'own'}) failed:\n{r.stderr[-2000:]}")
    return json.loads(r.stdout.strip().splitlines()[-1])


def fmt(rate):
    return "-" if rate is None else f"{rate:,.0f}"


def ratio(before, after):
    return "-" if before is None or after is None else f"{after / before:.2f}x"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("--quick", action="store_true", help="1,000 clocked cycles and one replay run")
    ap.add_argument("--cycles", type=int, default=None, help="cycles of the clocked run (default 10,000)")
    ap.add_argument("--work", help="directory for the netlists, kept between runs")
    ap.add_argument("--jobs", type=int, default=4, help="parallel Yosys runs")
    ap.add_argument("--rounds", type=int, default=2, help="alternated rounds per design and schedule")
    ap.add_argument("--only", nargs="*", help="design names to run (picorv32, alu, ...)")
    ap.add_argument("--compare", metavar="DIR", help="compare with the tesvori module in DIR instead of the reference")
    args = ap.parse_args()
    if args.worker:
        worker(json.loads(sys.stdin.read()))
        return 0

    cycles = args.cycles or (1000 if args.quick else 10_000)
    work = args.work or tempfile.mkdtemp(prefix="tesvori-bench-")
    Path(work).mkdir(parents=True, exist_ok=True)
    specs = picorv32_specs(work)
    if not args.only or set(args.only) - {"picorv32"}:
        specs += conformance_specs(work, args.jobs)
    if args.only:
        specs = [s for s in specs if s["name"] in args.only]
    if args.compare:
        sides = {"before": ("module", str(Path(args.compare).resolve())), "after": ("module", None)}
    else:
        sides = {"before": ("schedule", "full"), "after": ("schedule", None)}
    rows = []
    for spec in specs:
        spec.update(cycles=cycles, budget=0.0 if args.quick else 1.0, max_runs=1 if args.quick else 10)
        results = {}
        for _ in range(1 if args.quick else args.rounds):
            for key, side in sides.items():  # alternated, so that drifting load hits both
                got = run_worker(spec, side)
                kept = results.setdefault(key, got)
                for metric in ("replay", "clocked"):
                    if metric in got:
                        kept[metric] = max(kept[metric], got[metric])
                kept["ports_us"] = min(kept["ports_us"], got["ports_us"])
                if got["digest"] != kept["digest"]:
                    kept["digest"] = "differs between rounds"
        rows.append((spec, results))
        print(f"  {spec['name']}/{spec['flavour']} done", file=sys.stderr)

    if args.compare:
        print(f"before: the module in {sides['before'][1]}; after: the module this interpreter imports")
        names = ("before", "after")
    else:
        names = ("full", "own")
    print(f"cycles per second, {os.cpu_count()} cpus, python {sys.version.split()[0]}; "
          f"clocked = eval_clocked({cycles:,}) with the inputs held; best runs of alternated rounds")
    head = (f"{'design':<12} {'flavour':<7} {'cells':>6} | {'replay ' + names[0]:>14} {names[1]:>8} {'ratio':>7} | "
            f"{'clocked ' + names[0]:>15} {names[1]:>8} {'ratio':>7} | {'ports ' + names[0]:>12} {names[1]:>6} | same")
    print(head)
    print("-" * len(head))
    for spec, r in rows:
        before, after = r["before"], r["after"]
        same = "yes" if before["digest"] == after["digest"] else "NO"
        print(f"{spec['name']:<12} {spec['flavour']:<7} {spec['cells'] or 0:>6} | "
              f"{fmt(before['replay']):>14} {fmt(after['replay']):>8} {ratio(before['replay'], after['replay']):>7} | "
              f"{fmt(before.get('clocked')):>15} {fmt(after.get('clocked')):>8} "
              f"{ratio(before.get('clocked'), after.get('clocked')):>7} | "
              f"{before['ports_us']:12.1f} {after['ports_us']:6.1f} | {same}")
    return 0 if all(r["before"]["digest"] == r["after"]["digest"] for _, r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
