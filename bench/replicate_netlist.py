"""Writes a netlist made of N copies of one module under one top, for measuring size:
each copy's cells and netnames get the prefix "cK_", its nets are moved past the
previous copy's, the top-level input ports are shared and the output ports are per copy
("cK_name"). The JSON is compact. The order file lists each copy's cells in the source
order file's order.

    python bench/replicate_netlist.py NETLIST.json[.gz] TORDER.txt COPIES OUT.json OUT_TORDER.txt
"""

import gzip
import json
import sys
from pathlib import Path


def load(path):
    data = Path(path).read_bytes()
    return json.loads(gzip.decompress(data) if path.endswith(".gz") else data)


def top_of(netlist):
    for name, module in netlist["modules"].items():
        if str(module.get("attributes", {}).get("top", "0")).lstrip("0") == "1":
            return name
    raise SystemExit("no top module")


def replicate(module, copies):
    ports = module.get("ports", {})
    shared = {b for p in ports.values() if p["direction"] == "input" for b in p["bits"] if isinstance(b, int)}
    nets = [b for coll in ("cells", "netnames", "ports") for item in module.get(coll, {}).values()
            for bits in (item.get("connections", {}).values() if coll == "cells" else [item["bits"]])
            for b in bits if isinstance(b, int)]
    span = max(nets) + 1

    def moved(bits, k):
        return [b if not isinstance(b, int) or b < 2 or b in shared else b + k * span for b in bits]

    out = {key: module[key] for key in ("attributes", "parameter_default_values") if key in module}
    out["ports"] = {}
    for name, port in ports.items():
        if port["direction"] == "input":
            out["ports"][name] = port
    for k in range(copies):
        for name, port in ports.items():
            if port["direction"] != "input":
                out["ports"][f"c{k}_{name}"] = dict(port, bits=moved(port["bits"], k))
    out["cells"] = {}
    # The shared inputs keep their one netname, which the port lookup goes through.
    out["netnames"] = {name: net for name, net in module.get("netnames", {}).items()
                       if ports.get(name, {}).get("direction") == "input"}
    for k in range(copies):
        for name, cell in module.get("cells", {}).items():
            conns = {pin: moved(bits, k) for pin, bits in cell.get("connections", {}).items()}
            out["cells"][f"c{k}_{name}"] = dict(cell, connections=conns)
    for k in range(copies):
        for name, net in module.get("netnames", {}).items():
            if name not in out["netnames"]:
                out["netnames"][f"c{k}_{name}"] = dict(net, bits=moved(net["bits"], k))
    return out


def main():
    if len(sys.argv) != 6:
        raise SystemExit(__doc__)
    source, torder, copies, out_json, out_torder = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
    netlist = load(source)
    top = top_of(netlist)
    module = replicate(netlist["modules"][top], copies)
    with open(out_json, "w") as f:
        json.dump({"creator": netlist.get("creator", ""), "modules": {top: module}}, f, separators=(",", ":"))
    listed = [line.split(None, 1)[1] for line in Path(torder).read_text().splitlines() if line.startswith("  cell ")]
    with open(out_torder, "w") as f:
        f.write(f"module {top}\n")
        for k in range(copies):
            f.writelines(f"  cell c{k}_{name}\n" for name in listed)


if __name__ == "__main__":
    main()
