"""schedule_designs.py: prepares the designs that bench_schedule runs: the conformance
designs synthesized by tests/conformance/flow.py in every flavour, and the picorv32
fixtures unpacked, each with a steps file.

    python3 bench/schedule_designs.py [OUTDIR]     (default build/bench-designs)

Writes OUTDIR/manifest.txt, one line per design: label, netlist, order file, steps file.
A steps file holds, one per line:
    clock NAME | clock -           the clock port, or none (a combinational design)
    warmup NAME=HEX ...            written before two clock cycles that start the run
    fixed NAME=HEX ...             the inputs held during the clocked run
    step NAME=HEX ...              one step of the replay (the conformance stimulus, or
                                   the picorv32 golden run's inputs)
"""

import gzip
import json
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "conformance"))

import flow  # noqa: E402
import reference  # noqa: E402

# picorv32's fixed inputs: out of reset, memory always ready, every fetch reads
# `addi x1, x1, 1`, so the core keeps executing.
PICORV32_FIXED = {"resetn": 1, "mem_ready": 1, "mem_rdata": 0x00108093}


def line(kind, values):
    return " ".join([kind] + [f"{name}={value:x}" for name, value in values.items()])


def write_steps(path, clock, warmup, fixed, steps):
    out = [f"clock {clock or '-'}", line("warmup", warmup), line("fixed", fixed)]
    out += [line("step", s) for s in steps]
    path.write_text("\n".join(out) + "\n")


def conformance(outdir):
    rows = []
    for (name, flavour), net in sorted(flow.synthesize_all(outdir / "synth").items()):
        design = flow.DESIGNS_BY_NAME[name]
        steps = reference.stimulus(design, net.ports)
        inputs = [n for n, d, _ in net.ports if d == "input" and n != "clk"]
        warmup = {n: int(n == "rst") for n in inputs} if design.reset else {}
        fixed = next((s for s in steps if s.get("rst", 0) == 0), steps[0])
        label = f"{name}-{flavour}"
        steps_path = outdir / f"{label}.steps"
        write_steps(steps_path, "clk" if design.clocked else None, warmup, fixed, steps)
        rows.append((label, net.json, net.torder, steps_path))
    return rows


def picorv32(outdir):
    shared = flow.shared_dir()
    base = shared / "fixtures" / "picorv32" if shared else None
    if base is None or not base.is_dir():
        print("the shared picorv32 fixtures are absent: skipped", file=sys.stderr)
        return []
    rows = []
    for flavour in ("gate", "asap7"):
        src = base / flavour
        netlist = outdir / f"picorv32-{flavour}.json"
        netlist.write_bytes(gzip.decompress((src / "netlist.json.gz").read_bytes()))
        golden = json.loads((src / "golden.json").read_text())
        steps = [s["inputs"] for s in golden["steps"]]
        steps_path = outdir / f"picorv32-{flavour}.steps"
        write_steps(steps_path, golden["clock"]["name"], {"resetn": 0}, PICORV32_FIXED, steps)
        rows.append((f"picorv32-{flavour}", netlist, src / "torder.txt", steps_path))
    return rows


def main(argv):
    outdir = Path(argv[1] if len(argv) > 1 else REPO / "build" / "bench-designs").resolve()
    outdir.mkdir(parents=True, exist_ok=True)
    rows = picorv32(outdir) + conformance(outdir)
    (outdir / "manifest.txt").write_text("".join(" ".join(map(str, r)) + "\n" for r in rows))
    print(f"{len(rows)} designs in {outdir / 'manifest.txt'}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
