"""The reference's ASAP7 models, written from the liberty functions, against the
project's truth tables of the combinational cells and the flip-flop's ff group."""

from pathlib import Path

import pytest

import asap7_models
import flow

TABLES = Path(__file__).resolve().parents[1] / "data" / "asap7_truth_tables.txt"


@pytest.fixture(scope="module")
def models():
    lib = flow.liberty_gz()
    if lib is None:
        pytest.skip(f"{flow.LIBERTY_NAME} from the shared fixtures is absent")
    return asap7_models.cell_models(asap7_models.read_liberty(lib))


def _truth_table(expr, inputs):
    """Bit k of the result is the expression's value for input i set to bit i of k."""
    py = expr.replace("1'b", "")
    value = 0
    for k in range(1 << len(inputs)):
        env = {name: (k >> i) & 1 for i, name in enumerate(inputs)}
        value |= (eval(py, {}, env) & 1) << k  # noqa: S307 - our own expression text
    return value


def test_models_cover_the_supported_cells(models):
    assert set(models) == flow.ASAP7_CELLS


def test_combinational_models_match_the_truth_tables(models):
    checked = 0
    for line in TABLES.read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        cell, ins, *outs = line.split()
        inputs = [] if ins == "-" else ins.split(",")
        model = models[cell]
        assert sorted(model.inputs) == sorted(inputs), cell
        assigns = dict(l.strip()[len("assign "):-1].split(" = ", 1)
                       for l in model.text.splitlines() if l.strip().startswith("assign "))
        for out in outs:
            pin, table = out.split("=")
            assert _truth_table(assigns[pin], inputs) == int(table, 16), f"{cell}.{pin}"
            checked += 1
    assert checked >= 170


@pytest.mark.parametrize("cell", flow.ASAP7_FLOPS)
def test_flop_model_stores_the_inverted_data_on_the_rising_clock(models, cell):
    model = models[cell]
    assert model.state_regs == {"IQN": "QN"}
    assert "always @(posedge CLK) IQN <= ~D;" in model.text
    assert "assign QN = IQN;" in model.text
