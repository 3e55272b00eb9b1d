"""The environment settings that only test builds read: each takes effect there, as the
private attributes show, and a module as users get it reads none of them."""

from pathlib import Path

import pytest

import tesvori
from conftest import EXAMPLES, counter, needs_test_hooks, run_child, shipped_module

HOOKS = ("TESVORI_SCHEDULE", "TESVORI_SIGNAL_AT_POLL")


def counter_cells():
    return len(counter().netlist_graph()) - 2  # less $input and $output


@needs_test_hooks
@pytest.mark.parametrize(
    "setting, name", [(None, "waveform"), ("waveform", "waveform"), ("event", "event"), ("full", "full")]
)
def test_the_schedule_setting_takes_effect(monkeypatch, setting, name):
    if setting is None:
        monkeypatch.delenv("TESVORI_SCHEDULE", raising=False)
    else:
        monkeypatch.setenv("TESVORI_SCHEDULE", setting)
    d = counter()
    assert (d._schedule, d._cell_evaluations) == (name, 0)
    d.ports.en = 1
    d.eval_clocked(5)
    evaluations = d._cell_evaluations
    cells = counter_cells()
    # 5 cycles are 15 settles of at least one pass each; a full pass evaluates every cell.
    if name == "full":
        assert evaluations % cells == 0 and evaluations >= 15 * cells
    else:
        assert 0 < evaluations < 15 * cells
    assert int(d.ports.count[0]) == 5


@needs_test_hooks
@pytest.mark.parametrize("value", ["", "Full", "full ", "fullpass"])
def test_a_schedule_setting_that_names_no_schedule_fails_the_construction(monkeypatch, value):
    monkeypatch.setenv("TESVORI_SCHEDULE", value)
    with pytest.raises(ValueError, match=f"^TESVORI_SCHEDULE names no schedule: '{value}'$"):
        counter()


@shipped_module
@pytest.mark.parametrize("poll", ["1", "x", "-1", ""])
def test_the_shipped_module_reads_no_test_setting(poll):
    # With the hooks, poll 1 would end the run at once, and a malformed value the import.
    child = run_child(f"""
        import signal
        signal.signal(signal.SIGINT, signal.default_int_handler)
        import tesvori
        d = tesvori.HardwareDesign({str(EXAMPLES / "counter.json")!r}, {str(EXAMPLES / "counter.torder")!r},
                                   {{"clk": tesvori.PortConfig(clock=True, polarity=1)}})
        d.ports.en = 1
        d.eval_clocked(5000)
        print(int(d.ports.count[0]), hasattr(d, "_schedule"), hasattr(d, "_cell_evaluations"))
    """, env={"PATH": "/usr/bin:/bin", "TESVORI_SCHEDULE": "fullpass", "TESVORI_SIGNAL_AT_POLL": poll})
    assert (child.returncode, child.stderr, child.stdout) == (0, "", f"{5000 % 256} False False\n")


@shipped_module
def test_the_shipped_module_does_not_name_the_test_settings():
    binary = Path(tesvori.__file__).read_bytes()
    assert [name for name in HOOKS if name.encode() in binary] == []
