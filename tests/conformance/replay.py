"""replay.py: runs a netlist in tesvori with the same steps as the reference testbench,
and compares outputs and toggle counts.

Port writes and reads: every input but the clock is written every step (a write of an
unchanged value changes nothing); ports wider than 64 bits are configured as one bool
per bit, all others use the default single integer element.
"""

import json
import re
from dataclasses import dataclass
from pathlib import Path

import numpy as np
import pytest

import tesvori
from flow import RESET_CYCLES


def port_config(ports, clocked, reset, clock="clk", reset_port="rst", reset_polarity=1):
    cfg = {}
    if clocked:
        cfg[clock] = tesvori.PortConfig(clock=True, polarity=1)
    if reset:
        cfg[reset_port] = tesvori.PortConfig(reset=True, polarity=reset_polarity)
    for name, _, width in ports:
        if width > 64:
            cfg[name] = tesvori.PortConfig(shape=(1, width), dtype=np.bool_)
    return cfg


def write_port(design, name, width, value):
    if width > 64:
        setattr(design.ports, name, np.array([(value >> i) & 1 for i in range(width)], dtype=np.bool_))
    else:
        setattr(design.ports, name, value)


def read_port(design, name, width):
    arr = getattr(design.ports, name)
    if width > 64:
        return sum(int(b) << i for i, b in enumerate(arr))
    return int(arr[0])


@dataclass
class Trace:
    reset: dict
    settle: list
    clock: list


def replay(net, steps):
    """The design's outputs after the reset phase and after every settle and clock cycle,
    and the design object (for its toggle counts)."""
    design = net.design
    d = tesvori.HardwareDesign(str(net.json), str(net.torder),
                               port_config(net.ports, design.clocked, design.reset))
    ins = {n: w for n, dirn, w in net.ports if dirn == "input"}
    outs = [(n, w) for n, dirn, w in net.ports if dirn == "output"]

    def sample():
        return {n: read_port(d, n, w) for n, w in outs}

    reset = None
    if design.clocked and design.reset:
        d.eval_reset_clocked(RESET_CYCLES)
        reset = sample()
    settle, clock = [], []
    for values in steps:
        for name, value in values.items():
            write_port(d, name, ins[name], value)
        d.eval()
        settle.append(sample())
        if design.clocked:
            d.eval_clocked(1)
            clock.append(sample())
    return Trace(reset, settle, clock), d


def all_toggles(design):
    """Every toggle count the design reports: {category: by-net dict} for the three
    categories, and the per-scope totals."""
    out = {c: design.toggle_count(c, True) for c in ("rising", "falling", "total")}
    out["by scope"] = design.toggle_count("total", False)
    return out


def replay_under(schedule, net, steps, monkeypatch):
    """replay() with the schedule named (TESVORI_SCHEDULE, which test builds of the
    module read when a design is built); the design tells which schedule settled it."""
    if not hasattr(tesvori.HardwareDesign, "_schedule"):
        pytest.skip("the module was built without its test hooks (cmake.define.TESVORI_TEST_HOOKS=ON)")
    with monkeypatch.context() as m:
        m.setenv("TESVORI_SCHEDULE", schedule)
        return replay(net, steps)


def replay_full_pass(net, steps, monkeypatch):
    """replay() with the full-pass schedule, the reference of the others."""
    trace, d = replay_under("full", net, steps, monkeypatch)
    assert d._schedule == "full"
    return trace, d


def first_mismatch(expected, got, label, first_step=0):
    """Text naming the first differing output (phase, step, signal, values), or None.
    first_step: the number of the first step in the traces."""
    if expected.reset != got.reset:
        for name in expected.reset:
            if expected.reset[name] != got.reset[name]:
                return f"{label}: after reset, {name}: expected {expected.reset[name]:#x}, got {got.reset[name]:#x}"
    for phase in ("settle", "clock"):
        exp_steps, got_steps = getattr(expected, phase), getattr(got, phase)
        if len(exp_steps) != len(got_steps):
            return f"{label}: {len(exp_steps)} {phase} samples expected, got {len(got_steps)}"
        for i, (e, g) in enumerate(zip(exp_steps, got_steps)):
            for name in e:
                if e[name] != g[name]:
                    return (f"{label}: step {first_step + i} after {phase}, {name}: "
                            f"expected {e[name]:#x}, got {g[name]:#x}")
    return None


# Hierarchical names as toggle_count reports them: a netname's "scopename" attribute
# gives a one-part scope, its "hdlname" the parts before its last word; the scope's
# dotted prefix (and a leading "$flatten\") is dropped from the local name.
_WS = re.compile(r"[\t\n\x0b\x0c\r \x85\xa0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]")


def _usable(attrs, key):
    v = attrs.get(key)
    if not isinstance(v, str) or v == "" or set(v) <= set("01xz"):
        return None
    return v[:-1] if v.endswith(" ") else v


def _hier_name(parts, name):
    n = _WS.sub("", name)
    if not parts:
        return "", n
    scope = [_WS.sub("", p) for p in parts]
    if n.startswith("$flatten\\"):
        n = n[9:]
    prefix = ".".join(scope) + "."
    if n.startswith(prefix):
        n = n[len(prefix):]
    return ".".join(scope), n


def toggle_key(name, attrs):
    """(scope key, local name) of a netname as toggle_count groups it."""
    scopename = _usable(attrs, "scopename")
    if scopename is not None:
        return _hier_name([scopename], name)
    hdlname = _usable(attrs, "hdlname")
    if hdlname is not None:
        parts = hdlname.split(" ")
        return _hier_name(parts[:-1], parts[-1])
    return "", _WS.sub("", name)


def netnames_by_key(netlist_json, top):
    """{(scope key, local name): bits}; a later netname of the same name wins."""
    module = json.loads(Path(netlist_json).read_text())["modules"][top]
    out = {}
    for name, nn in module["netnames"].items():
        out[toggle_key(name, nn.get("attributes", {}))] = nn["bits"]
    return out


def expected_toggles(netlist_json, top, net_counts):
    """{(scope key, local name): (rising, falling)} for every netname whose bits are all
    nets with a known count (or constants, which never change)."""
    out = {}
    for key, bits in netnames_by_key(netlist_json, top).items():
        if not bits or not all(b in ("0", "1") or b in net_counts for b in bits):
            continue
        if all(b in ("0", "1") for b in bits):
            continue
        rise = sum(net_counts[b][0] for b in bits if b not in ("0", "1"))
        fall = sum(net_counts[b][1] for b in bits if b not in ("0", "1"))
        out[key] = (rise, fall)
    return out


def toggle_mismatches(design, expected, label):
    """Texts naming every signal whose tesvori counts differ from the expected ones."""
    rising = design.toggle_count("rising", True)
    falling = design.toggle_count("falling", True)
    bad = []
    for (scope, name), (rise, fall) in sorted(expected.items()):
        got = (rising.get(scope, {}).get(name), falling.get(scope, {}).get(name))
        if got != (rise, fall):
            where = f"{scope}.{name}" if scope else name
            bad.append(f"{label}: toggles of {where}: expected rising/falling {rise}/{fall}, got {got[0]}/{got[1]}")
    return bad
