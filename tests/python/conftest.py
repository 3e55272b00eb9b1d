"""Shared fixtures: the netlists of data/ and examples/, a generator of wire-only
netlists for the port conversion tests, the InternalFailure class, and child
interpreters for the tests that check a whole process."""

import json
import subprocess
import sys
import textwrap
from pathlib import Path

import numpy as np
import pytest

import tesvori

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from ci_rules import pytest_configure, pytest_sessionfinish  # noqa: E402,F401 - the shared hooks

DATA = Path(__file__).resolve().parent / "data"

# A test build of the module (TESVORI_TEST_HOOKS, as scripts/test.sh makes it) reads its
# test settings from the environment and shows their effect in private attributes; a
# module as users get it has neither.
TEST_HOOKS = hasattr(tesvori.HardwareDesign, "_schedule")
needs_test_hooks = pytest.mark.skipif(
    not TEST_HOOKS, reason="the module was built without its test hooks (cmake.define.TESVORI_TEST_HOOKS=ON)")


def shipped_module(test):
    """Marks a test of the module as users get it (scripts/test.sh runs these against .venv)."""
    skip = pytest.mark.skipif(TEST_HOOKS, reason="checks a module built without its test hooks")
    return pytest.mark.shipped_module(skip(test))
EXAMPLES = Path(__file__).resolve().parents[2] / "examples"


def load(name, config=None, directory=DATA, **kwargs):
    """The design of `directory/name.json` with its order file `name.torder`."""
    return tesvori.HardwareDesign(directory / f"{name}.json", directory / f"{name}.torder", config or {}, **kwargs)


def port_bits(name, port, directory=DATA):
    """The net numbers of a port of `directory/name.json`, as the netlist lists them."""
    module = json.loads((directory / f"{name}.json").read_text())["modules"][name]
    return module["ports"][port]["bits"]


def counter(**config):
    """The example counter with its clock and reset bound, plus any further PortConfigs."""
    base = {
        "clk": tesvori.PortConfig(clock=True, polarity=1),
        "rst": tesvori.PortConfig(reset=True, polarity=1),
    }
    base.update(config)
    return load("counter", base, directory=EXAMPLES)


def child_argv(code):
    """The command of a fresh interpreter that runs `code` (dedented) and can import
    conftest."""
    prelude = f"import sys; sys.path.insert(0, {str(Path(__file__).resolve().parent)!r})\n"
    return [sys.executable, "-c", prelude + textwrap.dedent(code)]


def run_child(code, timeout=120, **kwargs):
    """Runs `code` in a fresh interpreter that can import conftest; gives the result."""
    return subprocess.run(child_argv(code), capture_output=True, text=True, timeout=timeout, **kwargs)


def internal_failure_class():
    """InternalFailure, which the module does not export: taken from a failure that is
    known to raise it (an element count of 0)."""
    try:
        load("ports", {"clk": tesvori.PortConfig(shape=(1, 0))})
    except BaseException as e:  # noqa: BLE001 - that is the point
        return type(e)
    raise AssertionError("shape (1, 0) did not fail")


@pytest.fixture(scope="session")
def InternalFailure():
    return internal_failure_class()


class Wires:
    """A netlist without cells in which, for every width w, the ports a{w} and ab{w}
    (inputs) and y{w} and yb{w} (outputs) are the same w nets: writing a{w} and reading
    yb{w} with one bool per bit shows the bits that a write drives."""

    def __init__(self, directory, widths):
        self.widths = sorted(set(widths))
        ports, netnames = {}, {}
        net = 2
        for w in self.widths:
            bits = list(range(net, net + w))
            net += w
            for name, direction in ((f"a{w}", "input"), (f"ab{w}", "input"), (f"y{w}", "output"), (f"yb{w}", "output")):
                ports[name] = {"direction": direction, "bits": bits}
                netnames[name] = {"bits": bits}
        netnames["one"] = {"bits": ["1"]}  # at least the two constant nets
        module = {"attributes": {"top": "00000000000000000000000000000001"}, "ports": ports,
                  "cells": {}, "netnames": netnames}
        self.netlist = Path(directory) / "wires.json"
        self.netlist.write_text(json.dumps({"modules": {"wires": module}}))
        self.torder = Path(directory) / "wires.torder"
        self.torder.write_text("module wires\n")

    def design(self, config):
        return tesvori.HardwareDesign(self.netlist, self.torder, config)

    def bit_ports(self, widths=None):
        """PortConfigs that show every bit of the given widths as one bool."""
        config = {}
        for w in widths if widths is not None else self.widths:
            if w:
                config[f"ab{w}"] = tesvori.PortConfig(shape=(1, w), dtype=np.bool_)
                config[f"yb{w}"] = tesvori.PortConfig(shape=(1, w), dtype=np.bool_)
        return config


@pytest.fixture(scope="session")
def wires(tmp_path_factory):
    return Wires(tmp_path_factory.mktemp("wires"), range(0, 131))
