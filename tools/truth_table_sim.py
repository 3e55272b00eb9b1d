"""Runs a generated Icarus Verilog testbench whose lines read "NAME INDEX OUT..." and
gathers the outputs of each cell into truth-table words (bit INDEX of word k is output k
for input INDEX). Shared by the generators of the committed truth tables."""

import pathlib
import subprocess
import sys
import tempfile


def simulate(sources, testbench, outputs):
    """outputs: {cell name: number of outputs}. Gives ({name: [word per output]},
    {name: rows seen}); an output other than 0 or 1 ends the program."""
    with tempfile.TemporaryDirectory() as tmp:
        tb = pathlib.Path(tmp) / "tb.v"
        tb.write_text(testbench)
        exe = pathlib.Path(tmp) / "tb.vvp"
        subprocess.run(["iverilog", "-o", str(exe), *map(str, sources), str(tb)], check=True)
        run = subprocess.run(["vvp", "-n", str(exe)], check=True, capture_output=True, text=True)
    values = {name: [0] * n for name, n in outputs.items()}
    seen = dict.fromkeys(outputs, 0)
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
    return values, seen


def write_or_check(target, text, check, source, count):
    """Writes the table, or with `check` fails unless the committed one equals it."""
    if check:
        if target.read_text() != text:
            sys.exit(f"{target} differs from what {source} gives: run tools/{pathlib.Path(sys.argv[0]).name}")
        print(f"{target.name}: up to date")
        return 0
    target.write_text(text)
    print(f"{target}: {count} cells")
    return 0
