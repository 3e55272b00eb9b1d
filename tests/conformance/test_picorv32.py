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


@pytest.mark.parametrize("flavour,order", ORDERS, ids=[f"{f}-{t}" for f, t in ORDERS])
def test_picorv32_replays_its_golden_run(picorv32, flavour, order):
    golden, netlist, torder = _golden(picorv32, flavour, order)
    ports = [(p["name"], p["direction"], p["width"]) for p in golden["ports"]]
    widths = {n: w for n, _, w in ports}
    clock = golden["clock"]
    cfg = replay.port_config(ports, clocked=False, reset=False)
    cfg[clock["name"]] = tesvori.PortConfig(clock=True, polarity=clock["polarity"])
    d = tesvori.HardwareDesign(str(netlist), str(torder), cfg)
    assert sorted(d.modules) == golden["expected_modules"]
    for i, step in enumerate(golden["steps"]):
        for name, value in step["inputs"].items():
            replay.write_port(d, name, widths[name], value)
        d.eval()
        for phase, key in (("settle", "outputs_after_settle"), ("clock", "outputs_after_clock")):
            if phase == "clock":
                d.eval_clocked(1)
            for name, want in step[key].items():
                got = replay.read_port(d, name, widths[name])
                assert got == want, f"picorv32/{flavour}: step {i} after {phase}, {name}: expected {want:#x}, got {got:#x}"
    rising = d.toggle_count("rising", True)
    falling = d.toggle_count("falling", True)
    bad = []
    for sig in golden["toggles"]["signals"]:
        got = (rising.get(sig["scope"], {}).get(sig["name"]), falling.get(sig["scope"], {}).get(sig["name"]))
        if got != (sig["rising"], sig["falling"]):
            bad.append(f"{sig['netname']}: expected {sig['rising']}/{sig['falling']}, got {got[0]}/{got[1]}")
    assert not bad, f"picorv32/{flavour} toggles:\n" + "\n".join(bad[:20])


@pytest.mark.parametrize("flavour", PICORV32_FLAVOURS)
def test_picorv32_toggle_keys_match_the_golden_names(picorv32, flavour):
    """The suite's own reading of a netname's scope and local name (used to compare the
    conformance designs' toggle counts) agrees with the golden keys."""
    golden, netlist, _ = _golden(picorv32, flavour, "torder")
    module = json.loads(netlist.read_text())["modules"][golden["top"]]["netnames"]
    for sig in golden["toggles"]["signals"]:
        attrs = module[sig["netname"]].get("attributes", {})
        assert replay.toggle_key(sig["netname"], attrs) == (sig["scope"], sig["name"])
