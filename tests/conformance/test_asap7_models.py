"""The reference's ASAP7 models, written from the liberty functions, against the
project's truth tables of the combinational cells and the flip-flop's ff group."""

from pathlib import Path

import pytest

import asap7_models
import flow

TABLES = Path(__file__).resolve().parents[1] / "data" / "asap7_truth_tables.txt"


@pytest.fixture(scope="module")
def models():
    return asap7_models.cell_models(asap7_models.read_liberty(flow.LIBERTY_GZ))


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


def _tables():
    """{cell: (inputs, {output: table})} of the truth-table file."""
    tables = {}
    for line in TABLES.read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        cell, ins, *outs = line.split()
        tables[cell] = ([] if ins == "-" else ins.split(","),
                        {pin: int(table, 16) for pin, table in (o.split("=") for o in outs)})
    return tables


def test_combinational_models_match_the_truth_tables(models):
    tables = _tables()
    assert sorted(tables) == sorted(flow.ASAP7_CELLS - set(flow.ASAP7_FLOPS))
    for cell, (inputs, outputs) in tables.items():
        model = models[cell]
        assert sorted(model.inputs) == sorted(inputs), cell
        assert sorted(model.outputs) == sorted(outputs), cell
        assigns = dict(l.strip()[len("assign "):-1].split(" = ", 1)
                       for l in model.text.splitlines() if l.strip().startswith("assign "))
        for pin, table in outputs.items():
            assert _truth_table(assigns[pin], inputs) == table, f"{cell}.{pin}"


@pytest.mark.parametrize("cell", flow.ASAP7_FLOPS)
def test_flop_model_stores_the_inverted_data_on_the_rising_clock(models, cell):
    model = models[cell]
    assert model.state_regs == {"IQN": "QN"}
    assert "always @(posedge CLK) IQN <= ~D;" in model.text
    assert "assign QN = IQN;" in model.text
