"""netlist() and netlist_graph(): the design's netlist as a dict and its cell
connectivity as a networkx DiGraph."""

import gzip
import hashlib
import json
import os
from pathlib import Path

import networkx
import pytest

import tesvori

YOSYS = Path(__file__).resolve().parents[1] / "data" / "yosys"


def write_design(tmp_path, ports, cells, netnames, order=()):
    netlist = {"creator": "test", "modules": {"top": {"attributes": {"top": 1}, "ports": ports,
                                                      "cells": cells, "netnames": netnames}}}
    n = tmp_path / "n.json"
    n.write_text(json.dumps(netlist))
    t = tmp_path / "t.txt"
    t.write_text("module top\n" + "".join(f"cell {c}\n" for c in order))
    return tesvori.HardwareDesign(n, t, {})


def gate(kind, directions, connections, src=None):
    cell = {"type": kind, "port_directions": directions, "connections": connections}
    if src is not None:
        cell["attributes"] = {"src": src}
    return cell


INVERTER = dict(
    ports={"a": {"direction": "input", "bits": [2]}, "y": {"direction": "output", "bits": [3]}},
    cells={"u1": gate("$_NOT_", {"A": "input", "Y": "output"}, {"A": [2], "Y": [3]}, "inv.v:3.4-3.20")},
    netnames={"a": {"bits": [2]}, "y": {"bits": [3]}},
)


def test_inverter_between_two_ports(tmp_path):
    g = write_design(tmp_path, **INVERTER, order=["u1"]).netlist_graph()
    assert isinstance(g, networkx.DiGraph)
    assert list(g.nodes(data=True)) == [
        (0, {"rtlid": "$input"}),
        (1, {"rtlid": "$output"}),
        (2, {"rtlid": "u1", "cell_type": "$_NOT_", "src": "inv.v:3.4-3.20"}),
    ]
    assert list(g.edges(data=True)) == [(0, 2, {"net": 2, "user": "A"}), (2, 1, {"net": 3, "driver": "Y"})]


def test_design_without_cells_joins_input_and_output_nets(tmp_path):
    d = write_design(tmp_path, {"a": {"direction": "input", "bits": [2, 3]}, "y": {"direction": "output", "bits": [3]}},
                     {}, {"a": {"bits": [2, 3]}})
    g = d.netlist_graph()
    assert list(g.nodes) == [0, 1]
    assert list(g.edges(data=True)) == [(0, 1, {"net": 3})]


def test_self_loops_and_fanout(tmp_path):
    cells = {
        "p": gate("$_AND_", {"A": "input", "B": "input", "Y": "output"}, {"A": [2], "B": [2], "Y": [5]}),
        "q": gate("$_AND_", {"A": "input", "B": "input", "Y": "output"}, {"A": [5], "B": [6], "Y": [6]}),
        "r": gate("$_NOT_", {"A": "input", "Y": "output"}, {"A": [6], "Y": [7]}),
        "s": gate("$_AND_", {"A": "input", "B": "input", "Y": "output"}, {"A": [6], "B": [7], "Y": [8]}),
    }
    d = write_design(tmp_path, {"a": {"direction": "input", "bits": [2]}}, cells,
                     {"n": {"bits": [2, 5, 6, 7, 8]}}, order=["p", "q", "r", "s"])
    g = d.netlist_graph()
    # q drives and uses net 6 (a self-loop); r and s both use net 6, and s also net 7 from r.
    assert g.edges[3, 3] == {"net": 6, "driver": "Y", "user": "Y"}
    assert g.edges[2, 3] == {"net": 5, "driver": "Y", "user": "A"}
    assert g.edges[3, 5] == {"net": 6, "driver": "Y", "user": "A"}
    assert g.edges[4, 5] == {"net": 7, "driver": "Y", "user": "B"}


def test_two_nets_between_one_pair_give_the_higher_net(tmp_path):
    cells = {
        "src": {"type": "$add", "port_directions": {"A": "input", "B": "input", "Y": "output"},
                "parameters": {"A_SIGNED": 0, "B_SIGNED": 0},
                "connections": {"A": [2, 3], "B": [2, 3], "Y": [4, 5]}},
        "dst": {"type": "$add", "port_directions": {"A": "input", "B": "input", "Y": "output"},
                "parameters": {"A_SIGNED": 0, "B_SIGNED": 0},
                "connections": {"A": [4, 5], "B": [2, 3], "Y": [6, 7]}},
    }
    d = write_design(tmp_path, {"a": {"direction": "input", "bits": [2, 3]}}, cells,
                     {"n": {"bits": [2, 3, 4, 5, 6, 7]}}, order=["src", "dst"])
    g = d.netlist_graph()
    assert g.edges[2, 3] == {"net": 5, "driver": "Y", "user": "A"}
    assert g.number_of_edges() == 3  # input -> src, input -> dst, src -> dst


@pytest.mark.parametrize("bit, text", [("x", "Direction `X` not supported"), ("z", "Direction `Z` not supported")])
def test_a_constant_x_in_an_output_port_fails_the_graph_only(tmp_path, bit, text):
    d = write_design(tmp_path, {"y": {"direction": "output", "bits": [2, bit]}}, {}, {"y": {"bits": [2]}})
    d.eval()
    with pytest.raises(AttributeError) as info:
        d.netlist_graph()
    assert str(info.value) == text
    assert d.netlist()["modules"]["top"]["ports"]["y"]["bits"] == [2, bit]


def test_inout_cell_connection_fails(tmp_path):
    cells = {"c": gate("$_NOT_", {"A": "inout", "Y": "output"}, {"A": [2], "Y": [3]})}
    d = write_design(tmp_path, {}, cells, {"n": {"bits": [2, 3]}})
    with pytest.raises(AttributeError, match="^Direction `inout` not supported$"):
        d.netlist_graph()


def test_netlist_dict(tmp_path):
    d = write_design(tmp_path, **INVERTER)
    first, second = d.netlist(), d.netlist()
    assert first == second and first is not second
    assert list(first) == ["creator", "modules"]
    assert first["creator"] == "test"
    top = first["modules"]["top"]
    assert list(top) == ["attributes", "parameter_default_values", "ports", "cells", "memories", "netnames"]
    assert top["cells"]["u1"] == {"hide_name": 0, "type": "$_NOT_", "parameters": {}, "attributes": {"src": "inv.v:3.4-3.20"},
                                  "port_directions": {"A": "input", "Y": "output"}, "connections": {"A": [2], "Y": [3]}}


def test_flattened_yosys_netlist(tmp_path):
    source = YOSYS / "pipeline_flat.json"
    netlist = json.loads(source.read_text())
    t = tmp_path / "t.txt"
    t.write_text("module pipeline\n")
    d = tesvori.HardwareDesign(source, t, {})

    exported = d.netlist()["modules"]["pipeline"]
    original = netlist["modules"]["pipeline"]
    assert "$scopeinfo" not in {c["type"] for c in exported["cells"].values()}
    assert sorted(c["connections"]["Y" if "Y" in c["connections"] else "Q"] for c in exported["cells"].values()) == \
        sorted(c["connections"]["Y" if "Y" in c["connections"] else "Q"] for c in original["cells"].values()
               if c["type"] != "$scopeinfo")
    # Hierarchical names are printed with "." between scopes.
    assert any("." in name for name in exported["netnames"])

    g = d.netlist_graph()
    names = {data["rtlid"]: node for node, data in g.nodes(data=True)}
    assert len(names) == 2 + len(exported["cells"])
    # Every edge joins a driver of its net to a user of it, as the netlist's own
    # connections say, and every such pair is an edge.
    drivers, users = {}, {}
    for port in original["ports"].values():
        for bit in port["bits"]:
            (drivers if port["direction"] == "input" else users).setdefault(bit, set()).add(
                0 if port["direction"] == "input" else 1)
    for name, cell in exported["cells"].items():
        for pin, bits in cell["connections"].items():
            for bit in bits:
                target = drivers if cell["port_directions"][pin] == "output" else users
                target.setdefault(bit, set()).add(names[name])
    expected = {(s, t) for net, ss in drivers.items() if isinstance(net, int) for s in ss for t in users.get(net, ())}
    assert set(g.edges) == expected
    for s, t, data in g.edges(data=True):
        assert s in drivers[data["net"]] and t in users[data["net"]]


# --- the export of every committed fixture, against digests taken once -------------------

DIGESTS = Path(__file__).resolve().parent / "data" / "export_digests.json"
REPO = Path(__file__).resolve().parents[2]


def shared_fixtures():
    env = os.environ.get("TESVORI_SHARED_DIR")
    base = (Path(env) if env else REPO.parent / "shared") / "fixtures" / "picorv32"
    return base if base.is_dir() else None


def fixture_cases():
    """(name, netlist path or gz path, torder path or gz path or None, kwargs)."""
    cases = []
    for netlist in sorted((REPO / "tests" / "data").rglob("*.json")) + sorted((REPO / "tests" / "python" / "data").glob("*.json")):
        if netlist.name == DIGESTS.name:
            continue
        torders = [netlist.with_suffix(".torder"), netlist.with_name(netlist.stem + "_torder.txt")]
        torder = next((t for t in torders if t.exists()), None)
        name = str(netlist.relative_to(REPO))
        cases.append((name, netlist, torder, {}))
        cases.append((name + " separator /", netlist, torder, {"hierarchy_separator": "/"}))
    for flavour in ("gate", "asap7"):
        cases.append((f"picorv32 {flavour}", ("picorv32", flavour, "netlist.json.gz"), ("picorv32", flavour, "torder.txt"), {}))
    return cases


def materialize(path, tmp_path):
    if not isinstance(path, tuple):
        return path
    base = shared_fixtures()
    if base is None:
        if os.environ.get("CI") == "true":
            pytest.fail("the shared picorv32 fixtures are absent")
        pytest.skip("the shared picorv32 fixtures are absent")
    source = base.joinpath(*path[1:])
    if source.suffix != ".gz":
        return source
    out = tmp_path / source.stem
    out.write_bytes(gzip.decompress(source.read_bytes()))
    return out


def export_digests(netlist, torder, tmp_path, **kwargs):
    """sha256 of netlist() as text in its own order, and of the graph's sorted nodes and
    edges with their attributes; None for a design that cannot be built so."""
    if torder is None:
        modules = json.loads(Path(netlist).read_text())["modules"]
        top = next((m for m, body in modules.items() if body.get("attributes", {}).get("top") in (1, "1", "00000000000000000000000000000001")), None)
        torder = tmp_path / "t.txt"
        torder.write_text(f"module {top}\n")
    try:
        design = tesvori.HardwareDesign(netlist, torder, {}, **kwargs)
    except Exception as e:  # noqa: BLE001 - a refused design is recorded by its error
        return {"error": f"{type(e).__name__}: {e}"}
    text = json.dumps(design.netlist(), ensure_ascii=False)
    g = design.netlist_graph()
    nodes = sorted((n, sorted(d.items())) for n, d in g.nodes(data=True))
    edges = sorted((s, t, sorted(d.items())) for s, t, d in g.edges(data=True))
    return {
        "netlist": hashlib.sha256(text.encode()).hexdigest(),
        "graph": hashlib.sha256(json.dumps([nodes, edges]).encode()).hexdigest(),
    }


@pytest.mark.parametrize("name,netlist,torder,kwargs", fixture_cases(), ids=[c[0] for c in fixture_cases()])
def test_export_of_fixture_matches_its_digest(name, netlist, torder, kwargs, tmp_path):
    got = export_digests(materialize(netlist, tmp_path), torder and materialize(torder, tmp_path), tmp_path, **kwargs)
    if os.environ.get("TESVORI_WRITE_DIGESTS"):
        table = json.loads(DIGESTS.read_text()) if DIGESTS.exists() else {}
        table[name] = got
        DIGESTS.write_text(json.dumps(dict(sorted(table.items())), indent=1) + "\n")
    assert got == json.loads(DIGESTS.read_text())[name]
