"""The project's designs, synthesized by Yosys into word-level, gate-level and ASAP7
netlists, simulated by tesvori and by Icarus Verilog on the same netlist: outputs after
every settle and clock cycle, and the rise and fall counts of every flip-flop output,
input port and the clock."""

import json

import pytest

import flow
import replay
from suite import get_case

CASES = [(d.name, f) for d in flow.DESIGNS for f in flow.FLAVOURS]
IDS = [f"{d}-{f}" for d, f in CASES]


@pytest.mark.parametrize("design,flavour", CASES, ids=IDS)
def test_outputs_match_reference(conformance, design, flavour):
    case = get_case(conformance, design, flavour)
    got, _ = replay.replay(case.net, case.steps)
    mismatch = replay.first_mismatch(case.ref, got, f"{design}/{flavour}")
    assert mismatch is None, mismatch


def _reference_net_counts(case):
    """Rise/fall counts of every net the reference counted, by net number."""
    module = json.loads(case.net.json.read_text())["modules"][case.net.top]
    counts = dict(case.ref.flop_toggles)
    for (port, i), c in case.ref.input_toggles.items():
        counts[module["ports"][port]["bits"][i]] = c
    return counts


@pytest.mark.parametrize("design,flavour", CASES, ids=IDS)
def test_toggle_counts_match_reference(conformance, design, flavour):
    case = get_case(conformance, design, flavour)
    expected = replay.expected_toggles(case.net.json, case.net.top, _reference_net_counts(case))
    flop_nets = set(case.ref.flop_toggles)
    flop_signals = [key for key, bits in replay.netnames_by_key(case.net.json, case.net.top).items()
                    if key in expected and any(b in flop_nets for b in bits)]
    if case.net.design.clocked:
        assert flop_signals, "no netname of flip-flop outputs to compare"
    assert all(("", n) in expected for n, d, _ in case.net.ports if d == "input")
    _, d = replay.replay(case.net, case.steps)
    bad = replay.toggle_mismatches(d, expected, f"{design}/{flavour}")
    assert not bad, "\n".join(bad[:20])


@pytest.mark.parametrize("schedule", ["event", "waveform"])
@pytest.mark.parametrize("design,flavour", CASES, ids=IDS)
def test_schedules_agree(conformance, design, flavour, schedule, monkeypatch):
    """Every schedule and the full pass give the same outputs at every step and the same
    toggle counts of every netname, in every category."""
    case = get_case(conformance, design, flavour)
    got, d = replay.replay_under(schedule, case.net, case.steps, monkeypatch)
    # The waveform schedule takes the single-bit netlists; word-level ones go event-driven.
    assert d._schedule == ("event" if flavour == "word" else schedule)
    full, d_full = replay.replay_full_pass(case.net, case.steps, monkeypatch)
    mismatch = replay.first_mismatch(full, got, f"{design}/{flavour}: {schedule} against full pass")
    assert mismatch is None, mismatch
    assert replay.all_toggles(d) == replay.all_toggles(d_full)


@pytest.mark.parametrize("design", [d.name for d in flow.DESIGNS])
def test_flavours_agree(conformance, design):
    """The reference runs of one design agree across flavours: same ports, same outputs
    at every step (the asap7 flavour from its warm-up step on)."""
    word = get_case(conformance, design, "word")
    gate = get_case(conformance, design, "gate")
    assert gate.net.ports == word.net.ports
    mismatch = replay.first_mismatch(word.ref, gate.ref, f"{design}: word vs gate reference")
    assert mismatch is None, mismatch
    asap7 = get_case(conformance, design, "asap7")
    assert asap7.net.ports == word.net.ports
    skip = flow.DESIGNS_BY_NAME[design].asap7_warmup
    trimmed = [replay.Trace(None if skip else c.ref.reset, c.ref.settle[skip:], c.ref.clock[skip:])
               for c in (word, asap7)]
    mismatch = replay.first_mismatch(*trimmed, f"{design}: word vs asap7 reference", first_step=skip)
    assert mismatch is None, mismatch


@pytest.mark.parametrize("flavour", flow.FLAVOURS)
def test_designs_cover_the_cell_types(conformance, flavour):
    """The designs reach every supported word-level and gate-level cell type (the word
    flow has no source of $pos: Yosys folds it away), and in the asap7 flavour the
    flip-flop and both tie cells."""
    used = set()
    for design in flow.DESIGNS:
        used |= set(get_case(conformance, design.name, flavour).net.cell_types)
    expected = {
        "word": flow.WORD_CELLS - {"$pos"},
        "gate": flow.GATE_CELLS,
        "asap7": {"DFFHQNx1_ASAP7_75t_R", "TIEHIx1_ASAP7_75t_R", "TIELOx1_ASAP7_75t_R"},
    }[flavour]
    assert expected - used == set()


@pytest.mark.parametrize("flavour", ["word", "gate"])
def test_flop_chains_are_listed_against_the_data_flow(conformance, flavour):
    """The suite keeps registers that feed registers directly and that Yosys's order file
    lists user first, so the replays check that a clock edge moves a value through one
    register only; in the word flavour also a register that shifts its own bits."""
    case = get_case(conformance, "shift_lfsr", flavour)
    found = flow.flop_order_inversions(case.net.json, case.net.torder, case.net.top)
    assert any(user != driver for user, _, driver, _ in found)
    if flavour == "word":
        assert any(user == driver for user, _, driver, _ in found)
