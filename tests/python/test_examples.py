"""The examples run as their docstrings say; examples/many_workloads.py: workloads
spread over worker processes, one design per worker, give the summed toggle counts of
running each alone, and a design itself cannot cross into another process."""

import concurrent.futures
import pickle
import subprocess
import sys

import pytest

import tesvori
from conftest import EXAMPLES, counter

sys.path.insert(0, str(EXAMPLES))
import many_workloads  # noqa: E402

CYCLES = 60


def test_workers_sum_the_counts_of_separate_runs():
    stimuli = many_workloads.workloads(5, CYCLES)
    assert len({tuple(s) for s in stimuli}) == 5
    expected = {}
    for enables in stimuli:  # each on a design of its own
        many_workloads.add_counts(expected, many_workloads.run_workload(enables, many_workloads.build_design()))
    # Two workers for five workloads: each worker's design runs several, from its reset().
    got = many_workloads.simulate(stimuli, workers=2)
    assert got == expected
    # A workload is one reset cycle and then one cycle per enable value.
    assert got[""]["clk"] == 5 * 2 * (CYCLES + 1) and got[""]["rst"] == 5 * 2
    assert got[""]["en"] == sum(sum(a != b for a, b in zip([0] + s, s)) for s in stimuli)


def test_the_counter_example_runs():
    run = subprocess.run([sys.executable, str(EXAMPLES / "run_example.py")], capture_output=True, text=True,
                         timeout=120)
    assert (run.returncode, run.stderr) == (0, "")
    lines = run.stdout.splitlines()
    assert lines[0] == "after reset: count=0"
    # 2 reset cycles, 12 shown, 255 - 9 to the maximum and one to wrap around
    assert "count=255 at_max=1" in lines and "count=0 at_max=0" in lines
    assert [line.split() for line in lines[-6:]] == [
        ["clk", str(2 * (2 + 12 + 246 + 1))], ["rst", "2"], ["en", "3"], ["count", "510"], ["gray", "256"],
        ["at_max", "2"]]


def test_the_workloads_example_runs_as_a_script():
    run = subprocess.run([sys.executable, str(EXAMPLES / "many_workloads.py"), "3", "10", "2"],
                         capture_output=True, text=True, timeout=120)
    assert (run.returncode, run.stderr) == (0, "")
    lines = run.stdout.splitlines()
    assert lines[0] == "3 workloads of 10 cycles on 2 workers, toggles summed:"
    assert "  clk: 66" in lines and "  rst: 6" in lines


def _nothing(design):
    return None


def test_a_design_cannot_be_sent_to_another_process():
    d = counter()
    for obj, name in ((d, "HardwareDesign"), (tesvori.PortConfig(), "PortConfig")):
        with pytest.raises(TypeError, match=rf"^cannot pickle '\S*{name}' object$"):
            pickle.dumps(obj)
    with concurrent.futures.ProcessPoolExecutor(1) as pool:
        with pytest.raises(TypeError, match="HardwareDesign"):
            pool.submit(_nothing, d).result()
        with pytest.raises(TypeError, match="HardwareDesign"):
            pool.submit(many_workloads.build_design).result()
        assert pool.submit(_nothing, None).result() is None  # the pool still works
