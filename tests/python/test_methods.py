"""The methods of HardwareDesign: evaluation, reset, sticking, toggle counts, and how
their failures, interrupts and re-entrant calls end."""

import json
import os
import re
import textwrap

import pytest

import tesvori
from conftest import DATA, EXAMPLES, counter, load, needs_test_hooks, port_bits, run_child

PC = tesvori.PortConfig


def rising(d, name, scope=""):
    return d.toggle_count("rising")[scope][name]


def falling(d, name, scope=""):
    return d.toggle_count("falling")[scope][name]


def test_counter_counts_with_enable_and_synchronous_reset():
    d = counter()
    d.ports.en = 1
    d.eval_reset_clocked(1)
    seen = []
    for _ in range(5):
        d.eval_clocked()
        seen.append((int(d.ports.count[0]), int(d.ports.gray[0])))
    assert seen == [(1, 1), (2, 3), (3, 2), (4, 6), (5, 7)]
    d.ports.en = 0
    d.eval_clocked(3)
    assert d.ports.count[0] == 5
    d.ports.en = 1
    d.eval_clocked(250)
    assert (d.ports.count[0], d.ports.at_max[0]) == (255, 1)
    d.eval_reset_clocked()
    assert (d.ports.count[0], d.ports.at_max[0]) == (0, 0)


def test_missing_clock_and_reset():
    d = load("logic")
    for call in (lambda: d.eval_clocked(), lambda: d.eval_clocked(0)):
        with pytest.raises(RuntimeError, match="^No clock configured$"):
            call()
    with pytest.raises(RuntimeError, match="^No reset configured$"):
        d.eval_reset_clocked()
    d = load("counter", {"rst": PC(reset=True, polarity=1)}, directory=EXAMPLES)
    with pytest.raises(RuntimeError, match="^No clock configured$"):
        d.eval_reset_clocked(5)
    assert (rising(d, "rst"), falling(d, "rst")) == (1, 0)  # left asserted


def test_reset_cycles_zero_still_pulses_the_reset():
    d = counter()
    d.eval_reset_clocked(0)
    assert (rising(d, "rst"), falling(d, "rst"), rising(d, "clk")) == (1, 1, 0)


def test_reset_clears_counts_and_values_without_evaluating():
    d = load("logic")
    d.ports.a = 0x0F
    d.eval()
    d.stick_signal(2, 1)
    d.reset()
    counts = d.toggle_count()
    assert all(v == 0 for scope in counts.values() for v in scope.values())
    assert d.ports.y_not[0] == 0 and d.ports.a[0] == 0x0F  # nets cleared, input array kept
    d.eval()
    assert rising(d, "y_not") == 8 and d.ports.y_not[0] == 0xFF


def test_stick_and_unstick():
    d = load("logic")
    net = port_bits("logic", "a")[0]
    d.stick_signal(net, 1)
    d.eval()
    assert d.ports.y_not[0] == 0xFE
    d.ports.a = 0
    d.eval()
    assert d.ports.y_not[0] == 0xFE and d.ports.a[0] == 0
    d.unstick_signal(net)
    d.ports.a = 1
    d.ports.a = 0
    d.eval()
    assert d.ports.y_not[0] == 0xFF


@pytest.mark.parametrize("call, text", [
    (lambda d: d.stick_signal(10**6, 2), "Couldn't convert `2` to a Bit, must be 0 or 1"),
    (lambda d: d.stick_signal(2**32 - 1, 255), "Couldn't convert `255` to a Bit, must be 0 or 1"),
    (lambda d: d.stick_signal(10**6, 0), "Net `1000000` doesn't exist"),
    (lambda d: d.unstick_signal(4294967295), "Net `4294967295` doesn't exist"),
    (lambda d: d.is_port_input("u_gray.bin"), "Port `u_gray.bin` doesn't exist"),
    (lambda d: d.is_port_input("Clk"), "Port `Clk` doesn't exist"),
])
def test_method_errors(call, text):
    with pytest.raises(RuntimeError) as info:
        call(counter())
    assert str(info.value) == text


def test_is_port_input():
    d = counter()
    assert [d.is_port_input(n) for n in ("clk", "en", "count", "at_max")] == [True, True, False, False]


def test_toggle_count_shapes():
    d = counter()
    fresh = d.toggle_count()
    assert set(fresh) == {"", "u_gray"} and set(fresh["u_gray"]) == {"bin", "gray"}
    assert {"clk", "rst", "en", "count", "gray", "at_max"} <= set(fresh[""])
    assert all(v == 0 for scope in fresh.values() for v in scope.values())
    assert d.toggle_count(by_net=False) == {"": 0, "u_gray": 0}
    d.ports.en = 1
    d.eval_reset_clocked(1)
    d.eval_clocked(9)
    by_net = {c: d.toggle_count(c) for c in ("rising", "falling", "total")}
    assert by_net["total"] == d.toggle_count()  # the default
    for scope, signals in by_net["total"].items():
        for name, total in signals.items():
            assert type(total) is int
            assert total == by_net["rising"][scope][name] + by_net["falling"][scope][name]
    assert by_net["rising"][""]["clk"] == 10 and by_net["falling"][""]["clk"] == 10
    assert by_net["total"]["u_gray"]["bin"] == by_net["total"][""]["count"]  # the same nets
    by_scope = d.toggle_count("total", False)
    assert by_scope == {scope: sum(signals.values()) for scope, signals in by_net["total"].items()}
    assert d.toggle_count() == by_net["total"]  # reading changes nothing


@pytest.mark.parametrize("category", ["Total", "rise", "", "total "])
def test_invalid_toggle_category(category):
    with pytest.raises(ValueError) as info:
        counter().toggle_count(category)
    assert str(info.value) == f"Invalid toggle category `{category}`"


def test_a_design_that_does_not_settle():
    d = load("oscillator")
    with pytest.raises(RuntimeError, match=r"^Design did not settle within \d+ passes$"):
        d.eval()
    d.reset()
    assert d.toggle_count()[""]["y"] == 0


def test_internal_failure_ends_the_call_not_the_design(InternalFailure, capfd):
    assert InternalFailure.__mro__[1] is BaseException
    assert InternalFailure.__module__ != "tesvori" and not hasattr(tesvori, "InternalFailure")
    assert "BaseException" in InternalFailure.__doc__
    d = load("stray_net")
    for _ in range(2):
        with pytest.raises(BaseException) as info:
            try:
                d.eval()
            except Exception:  # noqa: BLE001 - must not catch it
                pytest.fail("InternalFailure was caught as an Exception")
        assert type(info.value) is InternalFailure
        assert str(info.value) == "index out of bounds: the len is 4 but the index is 12"
        where = check_location(info.value)
    err = capfd.readouterr().err
    assert err.count(f"internal failure at {where}: index out of bounds: the len is 4 but the index is 12\n") == 2
    # The cell evaluated before the failing one kept its result.
    assert d.is_port_input("a") and d.toggle_count(by_net=False) == {"": 1}


def check_location(failure):
    """The place (file:line) that the note of an InternalFailure names."""
    [note] = failure.__notes__
    m = re.fullmatch(r"raised by the check at (\S+:\d+)", note)
    assert m, note
    return m.group(1)


def test_internal_failure_names_the_check_not_its_helper(InternalFailure, tmp_path, capfd):
    """A stray net of a gate cell and of a word-level cell fail with the same text from one
    helper, but in checks of their own: each note names its check, as the message on
    standard error does."""
    doc = json.loads((DATA / "stray_net.json").read_text())
    cells = doc["modules"]["stray"]["cells"]
    where = {}
    for kind, cell in [
        ("gate", {"type": "$_NOT_", "connections": {"A": [2], "Y": [12]}}),
        ("word", {"type": "$not", "parameters": {"A_SIGNED": 0, "A_WIDTH": 1, "Y_WIDTH": 1},
                  "connections": {"A": [2], "Y": [12]}}),
    ]:
        cells["stray"] = cell
        (tmp_path / f"{kind}.json").write_text(json.dumps(doc))
        d = tesvori.HardwareDesign(tmp_path / f"{kind}.json", DATA / "stray_net.torder", {})
        with pytest.raises(InternalFailure) as info:
            d.eval()
        assert str(info.value) == "index out of bounds: the len is 4 but the index is 12"
        where[kind] = check_location(info.value)
        assert f"internal failure at {where[kind]}: index out of bounds" in capfd.readouterr().err
    assert where["gate"] != where["word"]


class Index:
    def __init__(self, action):
        self.action = action

    def __index__(self):
        self.action()
        return 1


def test_reentrant_calls_meet_the_borrow(InternalFailure, capfd):
    d = counter()
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        d.eval_clocked(Index(d.eval))
    with pytest.raises(RuntimeError, match="^Already borrowed$"):  # before its own bad argument
        d.eval_clocked(Index(lambda: d.eval_clocked("x")))
    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        d.stick_signal(Index(d.toggle_count), 0)
    with pytest.raises(InternalFailure, match="^Already borrowed"):
        d.eval_clocked(Index(lambda: d.ports.count))
    assert "InternalFailure raised in Python code" in capfd.readouterr().err
    with pytest.raises(InternalFailure, match="^Already borrowed"):
        d.eval_reset_clocked(Index(lambda: setattr(d.ports, "en", 1)))
    d.eval_clocked(1)  # every borrow was released
    assert d.ports.count[0] == 0


def interrupted_child(code, at_poll):
    """Runs `code` in a child interpreter whose `at_poll`th evaluation poll, counted over
    all its designs, raises SIGINT there, handled as Ctrl-C; gives its output."""
    code = "import signal\nsignal.signal(signal.SIGINT, signal.default_int_handler)\n" + textwrap.dedent(code)
    child = run_child(code, env={**os.environ, "TESVORI_SIGNAL_AT_POLL": str(at_poll)})
    assert (child.returncode, child.stderr) == (0, "")
    return child.stdout


def interrupted_clocked_run(run, at_poll, cycles_before=0):
    """The counter, enabled, in a run of `run` that only Ctrl-C ends, after another
    design's run of `cycles_before` cycles: the clock's rises, the reset's rises and falls
    and the count when the `at_poll`th poll interrupts it; then the count after a reset
    and three cycles."""
    return interrupted_child(f"""
        from conftest import counter
        counter().eval_clocked({cycles_before})
        d = counter()
        d.ports.en = 1
        try:
            d.{run}(10**9)
        except KeyboardInterrupt:
            rising, falling = d.toggle_count("rising")[""], d.toggle_count("falling")[""]
            print(rising["clk"], rising["rst"], falling["rst"], int(d.ports.count[0]))
        d.eval_reset_clocked(1)
        d.eval_clocked(3)
        print(int(d.ports.count[0]))
    """, at_poll)


@pytest.fixture(scope="module")
def clocked_polls():
    """(whole cycles before a clocked run's first poll, cycles from one poll to the
    next), as the first and second poll of a run show them. The counter's settles are
    far too short to reach a poll of their own."""
    first, second = (int(interrupted_clocked_run("eval_clocked", n).split()[0]) for n in (1, 2))
    assert 0 <= first < second - first
    return first, second - first


@needs_test_hooks
@pytest.mark.parametrize("run", ["eval_clocked", "eval_reset_clocked"])
@pytest.mark.parametrize("polls_before, at_poll", [(0, 1), (0, 3), (2, 3)])
def test_ctrl_c_ends_a_long_clocked_run(clocked_polls, run, polls_before, at_poll):
    # Polls come at a fixed interval of cycles from the start of each run, and they are
    # counted over all designs: a run of `polls_before` intervals before holds as many.
    first, interval = clocked_polls
    out = interrupted_clocked_run(run, at_poll, interval * polls_before)
    cycles = first + interval * (at_poll - polls_before - 1)
    # An interrupted reset run leaves the reset asserted, and the count at 0.
    after = "1 0 0" if run == "eval_reset_clocked" else f"0 0 {cycles % 256}"
    assert out == f"{cycles} {after}\n3\n"


def interrupted_ring(tmp_path, n, at_poll):
    """An odd ring of n inverters, which never settles, in an eval() that only Ctrl-C
    ends: the nets' changes when the `at_poll`th poll interrupts it, in whole passes
    (each flips every net but one)."""
    name = f"ring{n}"
    cells = {f"i{k}": {"type": "$_NOT_", "connections": {"A": [2 + k], "Y": [2 + (k + 1) % n]}} for k in range(n)}
    module = {"attributes": {"top": "1"}, "ports": {}, "cells": cells, "netnames": {"ring": {"bits": list(range(2, 2 + n))}}}
    netlist, torder = tmp_path / f"{name}.json", tmp_path / f"{name}.torder"
    netlist.write_text(json.dumps({"modules": {name: module}}))
    torder.write_text(f"module {name}\n" + "".join(f"cell i{k}\n" for k in range(n)))
    out = interrupted_child(f"""
        import tesvori
        d = tesvori.HardwareDesign({str(netlist)!r}, {str(torder)!r}, {{}})
        try:
            d.eval()
        except KeyboardInterrupt:
            print(d.toggle_count(by_net=False)[""])
        d.reset()
        print(d.toggle_count(by_net=False))
    """, at_poll)
    changes, after_reset = out.splitlines()
    assert after_reset == "{'': 0}"
    # Cells run from the end of the order file, against the ring's flow: each reads its
    # input before that input's driver runs, but the first reads the new output of the
    # last, so a pass flips every net but one.
    passes, part = divmod(int(changes), n - 1)
    assert part == 0
    return passes


@needs_test_hooks
def test_ctrl_c_ends_a_long_settle(tmp_path):
    n = 20001  # a pass is long
    passes = [interrupted_ring(tmp_path, n, at_poll) for at_poll in (1, 2, 3)]
    # polls at a fixed interval of passes
    assert 0 < passes[0] < passes[1] and passes[2] - passes[1] == passes[1] - passes[0]
    # Polls come after a like amount of work, so a ring twice as long polls sooner.
    longer = [interrupted_ring(tmp_path, 2 * n + 1, at_poll) for at_poll in (1, 2)]
    assert 0 < longer[1] - longer[0] < passes[1] - passes[0]


@needs_test_hooks
@pytest.mark.parametrize("value", ["", "0", "-1", " 2", "2x"])
def test_a_malformed_poll_setting_fails_the_import(value):
    child = run_child("import tesvori", env={**os.environ, "TESVORI_SIGNAL_AT_POLL": value})
    assert child.returncode == 1
    assert child.stderr.endswith(f"ValueError: TESVORI_SIGNAL_AT_POLL must be a positive integer, not '{value}'\n")
