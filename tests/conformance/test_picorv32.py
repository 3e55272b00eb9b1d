"""The picorv32 core's gate-level and ASAP7 netlists (shared fixtures) replayed against
their golden runs: outputs after every settle and clock cycle over 1000 cycles, the
module list and the toggle counts of flip-flop outputs, inputs and the clock."""

import json

import pytest

import tesvori

import replay
from suite import PICORV32_FLAVOURS

# the asap7 netlist also comes with the plain order (loops through every flip-flop)
ORDERS = [("gate", "torder"), ("asap7", "torder"), ("asap7", "torder_alt")]


def _golden(picorv32, flavour, order):
    golden_path, netlist, torders = picorv32[flavour]
    assert order in torders, f"the shared fixtures have no {order} for the {flavour} netlist"
    return json.loads(golden_path.read_text()), netlist, torders[order]


def _replay(golden, netlist, torder):
    """The design after the golden run's steps, and its outputs after every settle and
    clock cycle: [(step, phase, {name: value})]."""
    ports = [(p["name"], p["direction"], p["width"]) for p in golden["ports"]]
    widths = {n: w for n, _, w in ports}
    clock = golden["clock"]
    cfg = replay.port_config(ports, clocked=False, reset=False)
    cfg[clock["name"]] = tesvori.PortConfig(clock=True, polarity=clock["polarity"])
    d = tesvori.HardwareDesign(str(netlist), str(torder), cfg)
    outputs = []
    for i, step in enumerate(golden["steps"]):
        for name, value in step["inputs"].items():
            replay.write_port(d, name, widths[name], value)
        d.eval()
        for phase, key in (("settle", "outputs_after_settle"), ("clock", "outputs_after_clock")):
            if phase == "clock":
                d.eval_clocked(1)
            outputs.append((i, phase, {name: replay.read_port(d, name, widths[name]) for name in step[key]}))
    return d, outputs


@pytest.mark.parametrize("flavour,order", ORDERS, ids=[f"{f}-{t}" for f, t in ORDERS])
def test_picorv32_replays_its_golden_run(picorv32, flavour, order):
    golden, netlist, torder = _golden(picorv32, flavour, order)
    d, outputs = _replay(golden, netlist, torder)
    assert sorted(d.modules) == golden["expected_modules"]
    for i, phase, got in outputs:
        want = golden["steps"][i]["outputs_after_settle" if phase == "settle" else "outputs_after_clock"]
        for name, value in want.items():
            assert got[name] == value, (f"picorv32/{flavour}: step {i} after {phase}, {name}: "
                                        f"expected {value:#x}, got {got[name]:#x}")
    rising = d.toggle_count("rising", True)
    falling = d.toggle_count("falling", True)
    bad = []
    for sig in golden["toggles"]["signals"]:
        got = (rising.get(sig["scope"], {}).get(sig["name"]), falling.get(sig["scope"], {}).get(sig["name"]))
        if got != (sig["rising"], sig["falling"]):
            bad.append(f"{sig['netname']}: expected {sig['rising']}/{sig['falling']}, got {got[0]}/{got[1]}")
    assert not bad, f"picorv32/{flavour} toggles:\n" + "\n".join(bad[:20])


@pytest.mark.parametrize("schedule", ["event", "waveform"])
@pytest.mark.parametrize("flavour,order", ORDERS, ids=[f"{f}-{t}" for f, t in ORDERS])
def test_picorv32_schedules_agree(picorv32, flavour, order, schedule, monkeypatch):
    """Every schedule and the full pass: the same outputs after every settle and clock
    cycle, the same toggle counts of every netname in every category."""
    if not hasattr(tesvori.HardwareDesign, "_schedule"):
        pytest.skip("the module was built without its test hooks (cmake.define.TESVORI_TEST_HOOKS=ON)")
    golden, netlist, torder = _golden(picorv32, flavour, order)
    with monkeypatch.context() as m:
        m.setenv("TESVORI_SCHEDULE", schedule)
        d, got = _replay(golden, netlist, torder)
        m.setenv("TESVORI_SCHEDULE", "full")
        d_full, full = _replay(golden, netlist, torder)
    assert (d._schedule, d_full._schedule) == (schedule, "full")
    assert d_full._cell_evaluations > d._cell_evaluations
    first = next((f"step {e[0]} after {e[1]}" for e, f in zip(got, full) if e != f), None)
    assert first is None, f"picorv32/{flavour}: {schedule} and full pass differ at {first}"
    assert replay.all_toggles(d) == replay.all_toggles(d_full)


@pytest.mark.parametrize("flavour", PICORV32_FLAVOURS)
def test_picorv32_toggle_keys_match_the_golden_names(picorv32, flavour):
    """The suite's own reading of a netname's scope and local name (used to compare the
    conformance designs' toggle counts) agrees with the golden keys."""
    golden, netlist, _ = _golden(picorv32, flavour, "torder")
    module = json.loads(netlist.read_text())["modules"][golden["top"]]["netnames"]
    for sig in golden["toggles"]["signals"]:
        attrs = module[sig["netname"]].get("attributes", {})
        assert replay.toggle_key(sig["netname"], attrs) == (sig["scope"], sig["name"])
