"""Damaged netlists and order files: every mutant of the conformance netlists and of
the picorv32 netlists either builds or fails with a clear exception, in a worker
process so that a crash or a hang fails the test instead of the run; and each meets
what the mutant itself says must happen (mutants.Job.expectation). Besides the seeded
mutants, every netlist gets one made mutant of each expectation (mutants.MADE)."""

import concurrent.futures
import json
import os

import flow
import mutants
from suite import get_case

PER_NETLIST = 16
PER_PICORV32 = 24


def _config_data(design, ports):
    config = {}
    if design.clocked:
        config["clk"] = ["clock", 1]
    if design.reset:
        config["rst"] = ["reset", 1]
    for name, _, width in ports:
        if width > 64:
            config[name] = ["bool", width]
    return config


def _run(jobs, workdir):
    """[(job, {seed: Result})]; a record of a worker that ended badly after its last
    mutant has the seed -1."""
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        futures = [pool.submit(mutants.run_job, job, workdir) for job in jobs]
        return [(job, {r.seed: r for r in f.result()}) for job, f in zip(jobs, futures)]


def _check(jobs, workdir):
    """Runs every job's mutants, the made ones and the files as they are included: none
    may crash, hang or raise a stray exception, and each meets its expectation."""
    jobs = [mutants.Job(**{**job.__dict__, "seeds": [None, *mutants.MADE, *job.seeds]}) for job in jobs]
    lines = []
    for job, results in _run(jobs, workdir):
        assert sorted(map(str, set(results) - {-1})) == sorted(map(str, job.seeds)), job.label
        made = [job.expectation(seed) for seed in mutants.MADE]
        assert made[:2] == ["as given", "refused"] and made[2][0] == "stray", (job.label, made)
        for r in results.values():
            lines += [f"{r.how}: {p}" for p in r.problems]
            bad = mutants.unmet(job.expectation(r.seed), r, results[None]) if r.seed != -1 else None
            if bad:
                lines.append(f"{r.how}: {bad}")
        # The files as they are run without an error.
        assert results[None].built and results[None].events == [], results[None]
    assert not lines, f"{len(lines)} mutants misbehaved:\n" + "\n".join(lines[:30])


def test_design_mutants_build_or_fail_cleanly(conformance, tmp_path):
    jobs = []
    for k, (design, flavour) in enumerate(sorted(conformance)):
        case = get_case(conformance, design, flavour)
        seeds = list(range(1000 * k + 1, 1000 * k + 1 + PER_NETLIST))
        jobs.append(mutants.Job(str(case.net.json), str(case.net.torder),
                                _config_data(case.net.design, case.net.ports), seeds, f"{design}/{flavour}"))
    assert sorted(job.label for job in jobs) == sorted(f"{d.name}/{f}" for d in flow.DESIGNS for f in flow.FLAVOURS)
    _check(jobs, tmp_path)


def test_picorv32_mutants_build_or_fail_cleanly(picorv32, tmp_path):
    jobs = []
    for k, (flavour, (_, netlist, torders)) in enumerate(sorted(picorv32.items())):
        seeds = list(range(100000 * (k + 1), 100000 * (k + 1) + PER_PICORV32))
        jobs.append(mutants.Job(str(netlist), str(torders["torder"]), {"clk": ["clock", 1]}, seeds,
                                f"picorv32/{flavour}"))
    _check(jobs, tmp_path)


def test_oscillating_netlist_reports_that_it_did_not_settle(conformance, tmp_path):
    """An inverter fed by its own output never settles: eval ends with RuntimeError."""
    case = get_case(conformance, "counter", "gate")
    doc = json.loads(case.net.json.read_text())
    cells = doc["modules"][case.net.top]["cells"]
    inv = next(c for c in cells.values() if c["type"] == "$_NOT_")
    inv["connections"]["A"] = inv["connections"]["Y"]
    path = tmp_path / "oscillator.json"
    path.write_text(json.dumps(doc))
    job = mutants.Job(str(path), str(case.net.torder), {"clk": ["clock", 1], "rst": ["reset", 1]},
                      [None], "counter/gate oscillator")
    [result] = mutants.run_job(job, tmp_path)
    assert not result.problems, result.problems
    assert result.built
    call, cls, msg = result.events[0]
    assert (call, cls) == ("eval", "RuntimeError")
    assert msg.startswith("Design did not settle within ") and msg.endswith(" passes"), msg


FAKE_TESVORI = """
import os, time
from pathlib import Path

PLAN = ["fine", "crash", "fine", "hang", "quiet", "fine"]
CALLS = Path(__file__).with_name("calls")


class PortConfig:
    def __init__(self, **kwargs):
        pass


class HardwareDesign:
    def __init__(self, netlist, torder, config):
        n = len(CALLS.read_text()) if CALLS.exists() else 0
        CALLS.write_text("x" * (n + 1))
        what = PLAN[n]
        if what == "crash":
            os.abort()
        if what == "hang":
            while True:
                time.sleep(1)
        if what == "quiet":
            raise KeyError("")
        raise RuntimeError("not a netlist")
"""


def test_harness_reports_crashes_hangs_and_stray_exceptions(tmp_path):
    """The worker harness itself, run against a stand-in module that crashes, hangs or
    raises a stray exception on chosen calls: each is reported for its own mutant, and
    the worker is restarted for the mutants after it."""
    fake = tmp_path / "fake"
    fake.mkdir()
    (fake / "tesvori.py").write_text(FAKE_TESVORI)
    base = tmp_path / "base.json"
    base.write_text("{}" * 20)
    job = mutants.Job(str(base), str(base), {}, [1, 2, 3, 4, 5, 6], "fake", mutant_timeout=1)
    results = mutants.run_job(job, tmp_path, env={"PYTHONPATH": str(fake)})
    problems = {r.seed: r.problems for r in results}
    assert sorted(problems) == [1, 2, 3, 4, 5, 6]
    assert problems[1] == problems[3] == problems[6] == []
    assert "crashed the worker" in problems[2][0]
    assert "hung for more than 1 s" in problems[4][0]
    assert problems[5] == ["build: unexpected builtins.KeyError: KeyError('')"]
