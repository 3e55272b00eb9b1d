"""Times netlist() and netlist_graph() on a large netlist, against what networkx itself
needs to add the same nodes and edges to a DiGraph.

    python bench/bench_export.py NETLIST.json TORDER.txt
(default: the ASAP7 picorv32 fixture, gunzipped to a temporary file; skipped when absent)
"""

import gzip
import os
import sys
import tempfile
import time
from pathlib import Path

import networkx

import tesvori


def best_of(n, f):
    best = float("inf")
    result = None
    for _ in range(n):
        t = time.perf_counter()
        result = f()
        best = min(best, time.perf_counter() - t)
    return best, result


def main():
    if len(sys.argv) == 3:
        netlist, torder = sys.argv[1], sys.argv[2]
    else:
        fixture = Path(__file__).resolve().parents[2] / "shared" / "fixtures" / "picorv32" / "asap7"
        if not (fixture / "netlist.json.gz").exists():
            print("no netlist given and no fixture found; nothing to measure")
            return
        tmp = tempfile.NamedTemporaryFile(suffix=".json", delete=False)
        tmp.write(gzip.decompress((fixture / "netlist.json.gz").read_bytes()))
        tmp.close()
        netlist, torder = tmp.name, str(fixture / "torder.txt")
    design = tesvori.HardwareDesign(netlist, torder, {})
    t_dict, _ = best_of(3, design.netlist)
    t_graph, graph = best_of(3, design.netlist_graph)
    nodes = list(graph.nodes(data=True))
    edges = list(graph.edges(data=True))

    def plain():
        g = networkx.DiGraph()
        g.add_nodes_from(nodes)
        g.add_edges_from(edges)
        return g

    t_plain, _ = best_of(3, plain)
    print(f"netlist(): {t_dict * 1e3:.1f} ms")
    print(f"netlist_graph(): {t_graph * 1e3:.1f} ms for {len(nodes)} nodes and {len(edges)} edges; "
          f"networkx alone {t_plain * 1e3:.1f} ms, ratio {t_graph / t_plain:.2f}")
    if len(sys.argv) != 3:
        os.unlink(netlist)


if __name__ == "__main__":
    main()
