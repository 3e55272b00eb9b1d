"""mutants.py: damaged copies of real netlists and order files (cut, truncated,
bit-flipped by a seeded mutator), built and run by tesvori in a worker subprocess, so
that a crash or a hang shows up as a result instead of ending the test run.

Every mutant must either build, or fail with RuntimeError, ValueError, AttributeError
or tesvori's InternalFailure carrying a message. One that builds is evaluated, clocked
and reset a little, with the same rule for every call. Where the mutant itself tells
what must happen, `expectation` says so: a netlist that is no JSON is refused by the
reader, one that is the same document runs as the original, and a net rewired beyond
every named net fails a call after the build.

Worker: mutants.py --worker JOB.json OUT.jsonl   (one JSON line per mutant in OUT; the
standard output is left to tesvori's own messages)
"""

import functools
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

from flow import FLOPS

ALLOWED = ("RuntimeError", "ValueError", "AttributeError")
MEMORY_LIMIT = 4 << 30
# Seconds one mutant may take before its worker dumps the stacks and exits (the watchdog
# runs outside the interpreter, so it also ends a call stuck in the extension).
MUTANT_TIMEOUT = 60
HANG_MARK = "Timeout ("


def mutate(data, seed):
    """A damaged copy of data and a text saying how it was made."""
    rng = random.Random(seed)
    n = len(data)
    kind = rng.choice(("truncate", "cut", "cut", "flip", "flip", "digit", "digit", "digit"))
    if kind == "truncate" or n < 2:
        k = rng.randrange(max(n, 1))
        return data[:k], f"truncated to {k} bytes"
    if kind == "cut":
        i = rng.randrange(n)
        span = rng.choice((1, 2, rng.randint(3, 16), rng.randint(17, 400)))
        return data[:i] + data[i + span:], f"cut {span} bytes at {i}"
    if kind == "digit":
        # a low bit of a digit: mostly another number, so that nets are rewired
        digits = [m.start() for m in re.finditer(rb"[0-9]", data)]
        if digits:
            pos, bit = rng.choice(digits), rng.randrange(3)
            return data[:pos] + bytes([data[pos] ^ (1 << bit)]) + data[pos + 1:], f"flipped digit bit {pos}.{bit}"
    out = bytearray(data)
    flips = []
    for _ in range(rng.randint(1, 3)):
        pos, bit = rng.randrange(n), rng.randrange(8)
        out[pos] ^= 1 << bit
        flips.append(f"{pos}.{bit}")
    return bytes(out), f"flipped bits {', '.join(flips)}"


# Mutants made on purpose, one of each expectation, besides the seeded ones.
MADE = ("reformatted", "truncated", "stray net")
# A stray net of a flip-flop shows only at a clock edge.
FLOP_TYPES = frozenset(FLOPS)


def _top_module(doc):
    return next(m for m in doc["modules"].values() if int(m.get("attributes", {}).get("top", "0"), 2))


def _named_nets(module):
    return {b for group in ("ports", "netnames") for entry in module[group].values()
            for b in entry["bits"] if isinstance(b, int)}


def _stray_net(netlist):
    """The netlist with one connection of its first cell that is not a flip-flop moved
    to a net beyond every named net; and that net."""
    doc = json.loads(netlist)
    module = _top_module(doc)
    net = max(_named_nets(module)) + 1000
    bits = next(bits for c in module["cells"].values() if c["type"] not in FLOP_TYPES
                for bits in c["connections"].values() if bits)
    bits[0] = net
    return json.dumps(doc).encode(), net




@dataclass
class Job:
    """Mutants of one netlist: the netlist, its order file, the port configuration as
    plain data ({port: ["clock"|"reset", polarity] or ["bool", width]}), and one seed per
    mutant: an int (one whose low three bits are 0 damages the order file, every other
    one the netlist), a name from MADE, or None (the files as they are)."""
    netlist: str
    torder: str
    config: dict
    seeds: list
    label: str
    mutant_timeout: float = MUTANT_TIMEOUT

    def mutant(self, seed):
        """(netlist bytes, order file bytes, description) of one mutant."""
        netlist = Path(self.netlist).read_bytes()
        torder = Path(self.torder).read_bytes()
        if seed is None:
            return netlist, torder, f"{self.label} as given"
        if seed == "reformatted":
            return json.dumps(json.loads(netlist), indent=1).encode(), torder, f"{self.label} netlist reformatted"
        if seed == "truncated":
            return netlist[:len(netlist) // 2], torder, f"{self.label} netlist cut in half"
        if seed == "stray net":
            netlist, net = _stray_net(netlist)
            return netlist, torder, f"{self.label} netlist with a cell on net {net}"
        if seed % 8 == 0:
            torder, how = mutate(torder, seed)
            return netlist, torder, f"{self.label} order file, seed {seed}: {how}"
        netlist, how = mutate(netlist, seed)
        return netlist, torder, f"{self.label} netlist, seed {seed}: {how}"

    def expectation(self, seed):
        """What the mutant must do, as far as the mutant itself tells: "refused" (the
        build fails with RuntimeError), "as given" (it builds and runs as the files as
        they are), ("stray", net) (it builds and a later call fails with InternalFailure
        at that net) or None (it may build or fail)."""
        if seed is None:
            return "as given"
        netlist, torder, _ = self.mutant(seed)
        if torder != Path(self.torder).read_bytes():
            return "as given" if _order_lines(torder) == _order_lines(Path(self.torder).read_bytes()) else None
        try:
            doc = json.loads(netlist.decode("utf-8"))
        except ValueError:  # JSONDecodeError and UnicodeDecodeError
            return "refused"
        before = _document(self.netlist)
        if doc == before:
            return "as given"
        net = _only_rewired_net(before, doc)
        return ("stray", net) if net is not None else None


@functools.lru_cache(maxsize=4)
def _document(path):
    """The parsed netlist of a path (not to be changed: it is kept)."""
    return json.loads(Path(path).read_bytes())


def _order_lines(torder):
    """The module and cell lines of an order file, as the reader takes them."""
    lines = [line.strip() for line in torder.decode("utf-8", "replace").splitlines()]
    return [line for line in lines if line.startswith(("module ", "cell "))]


def _only_rewired_net(before, after):
    """The net that `after` connects in place of another at a single connection of a
    cell of the top module, when that is its only change, the cell is no flip-flop and
    the net lies beyond every named net; else None."""
    def differing(a, b):
        return [k for k in a if a[k] != b[k]] if a.keys() == b.keys() else None

    top = next(name for name, m in before["modules"].items() if m is _top_module(before))
    if differing(before, after) != ["modules"] or differing(before["modules"], after["modules"]) != [top]:
        return None
    old, new = before["modules"][top], after["modules"][top]
    if differing(old, new) != ["cells"]:
        return None
    cells = differing(old["cells"], new["cells"])
    if cells is None or len(cells) != 1:
        return None
    cell, other = old["cells"][cells[0]], new["cells"][cells[0]]
    if cell["type"] in FLOP_TYPES or differing(cell, other) != ["connections"]:
        return None
    ports = differing(cell["connections"], other["connections"])
    if ports is None or len(ports) != 1:
        return None
    bits, new_bits = cell["connections"][ports[0]], other["connections"][ports[0]]
    if len(bits) != len(new_bits):
        return None
    changed = [b for a, b in zip(bits, new_bits) if a != b]
    if len(changed) != 1 or not isinstance(changed[0], int) or changed[0] <= max(_named_nets(old)):
        return None
    return changed[0]


def unmet(expectation, result, as_given):
    """None when the result meets the expectation, else a text saying how it does not.
    as_given: the result of the files as they are."""
    if expectation is None:
        return None
    if expectation == "refused":
        ok = not result.built and [e[:2] for e in result.events] == [["build", "RuntimeError"]]
    elif expectation == "as given":
        ok = result.built and result.events == as_given.events
    else:
        net = expectation[1]
        ok = result.built and any(call != "build" and cls == "InternalFailure" and msg.endswith(f"the index is {net}")
                                  for call, cls, msg in result.events)
    if ok:
        return None
    return f"expected {expectation}, got built={result.built} events={result.events}"


def _config(tesvori, config):
    import numpy as np
    cfg = {}
    for port, (kind, arg) in config.items():
        if kind == "clock":
            cfg[port] = tesvori.PortConfig(clock=True, polarity=arg)
        elif kind == "reset":
            cfg[port] = tesvori.PortConfig(reset=True, polarity=arg)
        else:
            cfg[port] = tesvori.PortConfig(shape=(1, arg), dtype=np.bool_)
    return cfg


def _outcome(exc):
    """None for an accepted exception, else a text saying what is wrong with it."""
    cls = type(exc)
    internal = cls.__name__ == "InternalFailure" and cls.__bases__ == (BaseException,)
    if cls.__name__ not in ALLOWED and not internal:
        return f"unexpected {cls.__module__}.{cls.__qualname__}: {exc!r}"
    if not str(exc):
        return f"{cls.__name__} without a message"
    return None


def _exercise(tesvori, netlist, torder, config):
    """Builds one mutant and drives it; returns (built, [(call, error class, message)],
    [problem])."""
    events, problems = [], []

    def call(what, fn):
        try:
            fn()
            return True
        except (KeyboardInterrupt, SystemExit):
            raise
        except BaseException as e:  # noqa: BLE001 - InternalFailure derives from BaseException
            events.append((what, type(e).__name__, str(e)[:200]))
            bad = _outcome(e)
            if bad:
                problems.append(f"{what}: {bad}")
            return False

    box = {}
    built = call("build", lambda: box.update(d=tesvori.HardwareDesign(netlist, torder, _config(tesvori, config))))
    if not built:
        return False, events, problems
    d = box["d"]
    clocked = any(v[0] == "clock" for v in config.values())
    reset = any(v[0] == "reset" for v in config.values())
    call("eval", d.eval)
    call("read outputs", lambda: [getattr(d.ports, n) for n in list(vars(d.ports)) if not d.is_port_input(n)])
    if clocked:
        call("eval_clocked", lambda: d.eval_clocked(2))
    if reset and clocked:
        call("eval_reset_clocked", lambda: d.eval_reset_clocked(1))
    call("toggle_count", lambda: d.toggle_count("total", False))
    return True, events, problems


def worker(job_path, out_path):
    import faulthandler
    import resource

    # a mutant that names a huge net must fail to allocate, not exhaust the machine
    # (under ASan, whose shadow memory needs the address space, its RSS limit does that)
    if not os.environ.get("TESVORI_SANITIZED"):
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))
    import tesvori

    config = json.loads(Path(job_path).read_text())
    job = Job(**config)
    with tempfile.TemporaryDirectory() as tmp, open(out_path, "w") as out:
        for seed in job.seeds:
            netlist, torder, how = job.mutant(seed)
            npath, tpath = Path(tmp) / "mutant.json", Path(tmp) / "mutant.torder"
            npath.write_bytes(netlist)
            tpath.write_bytes(torder)
            print(json.dumps({"seed": seed, "start": True}), file=out, flush=True)
            t0 = time.monotonic()
            faulthandler.dump_traceback_later(job.mutant_timeout, exit=True)
            built, events, problems = _exercise(tesvori, str(npath), str(tpath), job.config)
            faulthandler.cancel_dump_traceback_later()
            print(json.dumps({"seed": seed, "how": how, "built": built, "events": events,
                              "problems": problems, "seconds": time.monotonic() - t0}), file=out, flush=True)
    return 0


@dataclass
class Result:
    seed: int
    how: str
    built: bool
    problems: list
    events: list


def run_job(job, workdir, timeout=900, env=None):
    """Runs the job's mutants in worker subprocesses (env: further environment). A mutant
    that crashes or hangs its worker is reported as a problem, and the rest go on in a
    new worker."""
    results = []
    pending = list(job.seeds)
    n = 0
    while pending:
        n += 1
        path = Path(workdir) / f"{job.label.replace('/', '_')}-{n}.json"
        path.write_text(json.dumps({**job.__dict__, "seeds": pending}))
        out = path.with_suffix(".jsonl")
        out.write_text("")
        full_env = dict(os.environ, PYTHONFAULTHANDLER="1", OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1",
                        **(env or {}))
        cmd = [sys.executable, str(Path(__file__).resolve()), "--worker", str(path), str(out)]
        try:
            r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               timeout=timeout, env=full_env)
            stderr, code, hung = r.stderr, r.returncode, False
        except subprocess.TimeoutExpired as e:
            stderr = e.stderr.decode() if isinstance(e.stderr, bytes) else (e.stderr or "")
            code, hung = None, True
        started = None
        done = set()
        for line in out.read_text().splitlines():
            rec = json.loads(line)
            if rec.get("start"):
                started = rec["seed"]
                continue
            done.add(rec["seed"])
            results.append(Result(rec["seed"], rec["how"], rec["built"], rec["problems"], rec["events"]))
        rest = [s for s in pending if s not in done]
        if not rest:
            if code not in (0, None):
                results.append(Result(-1, f"{job.label}: worker exit {code}", False,
                                      [f"worker ended with {code}: {stderr[-2000:]}"], []))
            break
        culprit = started if started in rest else rest[0]
        how = job.mutant(culprit)[2]
        if hung or HANG_MARK in stderr:
            what = f"hung for more than {timeout if hung else job.mutant_timeout} s"
        else:
            what = f"crashed the worker (exit {code})"
        results.append(Result(culprit, how, False, [f"{what}: {stderr[-2000:]}"], []))
        pending = [s for s in rest if s != culprit]
    return results


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--worker":
        sys.exit(worker(sys.argv[2], sys.argv[3]))
    print(__doc__, file=sys.stderr)
    sys.exit(2)
