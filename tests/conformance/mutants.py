"""mutants.py: damaged copies of real netlists and order files (cut, truncated,
bit-flipped by a seeded mutator), built and run by tesvori in a worker subprocess, so
that a crash or a hang shows up as a result instead of ending the test run.

Every mutant must either build, or fail with RuntimeError, ValueError, AttributeError
or tesvori's InternalFailure carrying a message. One that builds is evaluated, clocked
and reset a little, with the same rule for every call.

Worker: mutants.py --worker JOB.json OUT.jsonl   (one JSON line per mutant in OUT; the
standard output is left to tesvori's own messages)
"""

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


@dataclass
class Job:
    """Mutants of one netlist: the netlist, its order file, the port configuration as
    plain data ({port: ["clock"|"reset", polarity] or ["bool", width]}), and one seed per
    mutant (a seed whose low three bits are 0 damages the order file, every other one
    the netlist; None runs the files as they are)."""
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
        if seed % 8 == 0:
            torder, how = mutate(torder, seed)
            return netlist, torder, f"{self.label} order file, seed {seed}: {how}"
        netlist, how = mutate(netlist, seed)
        return netlist, torder, f"{self.label} netlist, seed {seed}: {how}"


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
