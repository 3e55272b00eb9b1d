#!/usr/bin/env python3
"""Writes tests/data/gate_truth_tables.txt: the truth tables of the Yosys gate cells that
tesvori simulates, taken from Yosys's own cell library (simcells.v) simulated
exhaustively with Icarus Verilog.

The C++ tests build every listed cell through the registry and compare the kernel's
outputs with these tables, so the gates are checked against Yosys's meaning of them
rather than against formulas typed again from our own code.

Usage: tools/gate_truth_tables.py [--check] [SIMCELLS.v]
  (default: /usr/share/yosys/simcells.v; --check compares with the committed file
  instead of writing it)

Output, one line per cell type: the type, its inputs in simcells.v's order joined by
",", and per output "PIN=HEX", where bit i of HEX (least significant first) is the
output for the inputs whose bits k, weighted 2^k in the listed order, form i. A
flip-flop's line ends with "posedge=PIN", its clock, which is not among the inputs;
its last input is its own output before the edge, and the table is the output after a
rising edge of the clock. That earlier output is set by a rising edge with D at that
value and every other input 0.
"""
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
TARGET = ROOT / "tests" / "data" / "gate_truth_tables.txt"
SIMCELLS = pathlib.Path("/usr/share/yosys/simcells.v")
GATES = ("$_BUF_ $_NOT_ $_AND_ $_NAND_ $_OR_ $_NOR_ $_XOR_ $_XNOR_ $_ANDNOT_ $_ORNOT_ "
         "$_MUX_ $_NMUX_ $_AOI3_ $_OAI3_ $_DFF_P_ $_SDFF_PP0_").split()


def parse_cells(text):
    """[(type, inputs, outputs, clock or None)] of GATES, ports in the module's order."""
    cells = []
    for name in GATES:
        m = re.search(r"^module \\" + re.escape(name) + r" \(([^)]*)\);(.*?)^endmodule", text, re.S | re.M)
        if not m:
            sys.exit(f"{name}: not in simcells.v")
        order = [p.strip() for p in m.group(1).split(",")]
        body = m.group(2)
        declared = {}
        for direction, names in re.findall(r"^\s*(input|output)(?:\s+reg)?\s+([\w\s,]+);", body, re.M):
            for p in names.split(","):
                declared[p.strip()] = direction
        clocks = re.findall(r"posedge (\w+)", body)
        clock = clocks[0] if clocks else None
        ins = [p for p in order if declared[p] == "input" and p != clock]
        outs = [p for p in order if declared[p] == "output"]
        cells.append((name, ins, outs, clock))
    return cells


def testbench(cells):
    lines = ["module tb;"]
    for i, (name, ins, outs, clock) in enumerate(cells):
        lines.append(f"  reg [{len(ins) + 1}:0] i{i};")
        # a flip-flop's inputs, set apart from the index to load the earlier output
        lines.append(f"  reg [{max(len(ins) - 1, 0)}:0] v{i};")
        if clock:
            lines.append(f"  reg c{i} = 0;")
        for o in outs:
            lines.append(f"  wire o{i}_{o};")
        src = f"v{i}" if clock else f"i{i}"
        conns = [f".{p}({src}[{k}])" for k, p in enumerate(ins)] + [f".{o}(o{i}_{o})" for o in outs]
        if clock:
            conns.append(f".{clock}(c{i})")
        lines.append(f"  \\{name} u{i} ({', '.join(conns)});")
    lines.append("  initial begin")
    for i, (name, ins, outs, clock) in enumerate(cells):
        shown = "".join(f", o{i}_{o}" for o in outs)
        fmt = f'"{name} %0d{" %b" * len(outs)}"'
        if clock is None:
            lines.append(f"    for (i{i} = 0; i{i} < {1 << len(ins)}; i{i} = i{i} + 1) begin")
            lines.append(f"      #1 $display({fmt}, i{i}{shown});")
            lines.append("    end")
            continue
        d = ins.index("D")
        n = len(ins)
        lines.append(f"    for (i{i} = 0; i{i} < {1 << (n + 1)}; i{i} = i{i} + 1) begin")
        # the earlier output: clock in D = bit n of the index, other inputs 0
        lines.append(f"      v{i} = 0; v{i}[{d}] = i{i}[{n}];")
        lines.append(f"      #1 c{i} = 1; #1 c{i} = 0;")
        lines.append(f"      #1 v{i} = i{i}[{n - 1}:0];")
        lines.append(f"      #1 c{i} = 1;")
        lines.append(f"      #1 $display({fmt}, i{i}{shown});")
        lines.append(f"      c{i} = 0;")
        lines.append("    end")
    lines.append("  end")
    lines.append("endmodule")
    return "\n".join(lines) + "\n"


def tables(simcells):
    cells = parse_cells(simcells.read_text())
    with tempfile.TemporaryDirectory() as tmp:
        tb = pathlib.Path(tmp) / "tb.v"
        tb.write_text(testbench(cells))
        exe = pathlib.Path(tmp) / "tb.vvp"
        subprocess.run(["iverilog", "-o", str(exe), str(simcells), str(tb)], check=True)
        run = subprocess.run(["vvp", "-n", str(exe)], check=True, capture_output=True, text=True)
    values = {name: [0] * len(outs) for name, _, outs, _ in cells}
    seen = {name: 0 for name, _, _, _ in cells}
    for line in run.stdout.splitlines():
        parts = line.split()
        if len(parts) < 3 or parts[0] not in values:
            continue
        index = int(parts[1])
        for k, v in enumerate(parts[2:]):
            if v not in ("0", "1"):
                sys.exit(f"{parts[0]}: output {v} for input {index}")
            values[parts[0]][k] |= int(v) << index
        seen[parts[0]] += 1
    out = [f"# Generated by tools/gate_truth_tables.py from Yosys's {simcells.name}; do not edit."]
    for name, ins, outs, clock in cells:
        rows = 1 << (len(ins) + (1 if clock else 0))
        if seen[name] != rows:
            sys.exit(f"{name}: {seen[name]} rows simulated, {rows} expected")
        listed = ins + ([outs[0]] if clock else [])
        digits = max(1, rows // 4)
        fields = [f"{o}={values[name][k]:0{digits}x}" for k, o in enumerate(outs)]
        if clock:
            fields.append(f"posedge={clock}")
        out.append(f"{name} {','.join(listed)} {' '.join(fields)}")
    return "\n".join(out) + "\n"


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    text = tables(pathlib.Path(args[0]) if args else SIMCELLS)
    if check:
        if TARGET.read_text() != text:
            sys.exit(f"{TARGET} differs from what simcells.v gives: run tools/gate_truth_tables.py")
        print(f"{TARGET.name}: up to date")
        return 0
    TARGET.write_text(text)
    print(f"{TARGET}: {len(GATES)} cells")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
