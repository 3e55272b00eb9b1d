"""netlist() of every synthesized design against the file it was read from: the file's
records with every default field filled in, the top module's cells (less its scope
information) and netnames re-keyed by printed name, and everything else as it was."""

import json

import pytest

import flow
import tesvori
from suite import get_case

CASES = [(d.name, f) for d in flow.DESIGNS for f in flow.FLAVOURS]
IDS = [f"{d}-{f}" for d, f in CASES]

DEFAULTS = {
    "module": {"attributes": {}, "parameter_default_values": {}, "ports": {}, "cells": {}, "memories": {}, "netnames": {}},
    "port": {"offset": 0, "upto": 0, "signed": 0},
    "cell": {"hide_name": 0, "parameters": {}, "attributes": {}, "port_directions": {}, "connections": {}},
    "memory": {"hide_name": 0, "attributes": {}},
    "netname": {"hide_name": 0, "offset": 0, "upto": 0, "signed": 0, "attributes": {}},
}


def filled(kind, record):
    return {**DEFAULTS[kind], **record}


def expected_module(module):
    m = filled("module", module)
    for field, kind in (("ports", "port"), ("cells", "cell"), ("memories", "memory"), ("netnames", "netname")):
        m[field] = {name: filled(kind, r) for name, r in m[field].items()}
    return m


def canonical(records):
    return sorted(json.dumps(r, sort_keys=True) for r in records)


@pytest.mark.parametrize("design,flavour", CASES, ids=IDS)
def test_netlist_is_the_file_rekeyed(conformance, design, flavour):
    case = get_case(conformance, design, flavour)
    original = json.loads(case.net.json.read_text())
    got = tesvori.HardwareDesign(str(case.net.json), str(case.net.torder), {}).netlist()
    assert got["creator"] == original.get("creator", "")
    assert list(got["modules"]) == list(original["modules"])
    for name, module in original["modules"].items():
        expected, exported = expected_module(module), got["modules"][name]
        assert list(exported) == list(DEFAULTS["module"])
        if name != case.net.top:
            assert exported == expected and list(exported["cells"]) == list(expected["cells"])
            continue
        for field in ("attributes", "parameter_default_values", "ports", "memories"):
            assert list(exported[field].items()) == list(expected[field].items()), field
        cells = [c for c in expected["cells"].values() if c["type"] != "$scopeinfo"]
        # Names that print alike merge; these designs have none.
        assert len(exported["cells"]) == len(cells)
        assert canonical(exported["cells"].values()) == canonical(cells)
        assert len(exported["netnames"]) == len(expected["netnames"])
        assert canonical(exported["netnames"].values()) == canonical(expected["netnames"].values())
