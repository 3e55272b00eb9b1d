"""flow.py: synthesizes the conformance designs with Yosys into the three netlist
flavours that tesvori reads, and writes for each the netlist, its topological order and
the Verilog that the reference simulation runs. The Yosys scripts are those of the
README's "Preparing a netlist", read from it, so that the README shows what is tested.

    word   word-level cells after `proc; opt` (plus rewrites of the cells tesvori lacks)
    gate   Yosys gate cells after `synth`
    asap7  ASAP7 standard cells after `dfflibmap` and `abc -liberty`

Usage as a script: flow.py OUTDIR [DESIGN ...]   (synthesizes, prints a summary)
"""

import concurrent.futures
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
DESIGN_DIR = HERE / "designs"
WORD_MAP = HERE / "yosys" / "word_map.v"
LIBERTY_GZ = REPO / "tests" / "data" / "asap7" / "asap7sc7p5t_tesvori_RVT_TT.lib.gz"
README = REPO / "README.md"
FLAVOURS = ("word", "gate", "asap7")
# The heading of each flavour's script in the README.
README_HEADINGS = {"word": "Word-level cells", "gate": "Gate-level cells", "asap7": "ASAP7 standard cells"}
# Clock cycles of the reset phase that starts every run of a design with a reset.
RESET_CYCLES = 2


@dataclass(frozen=True)
class Design:
    name: str
    clocked: bool = True
    reset: bool = True
    steps: int = 300
    # per input port: ("rare", p) is 1 with probability p, ("pulse", p) likewise but
    # never in two steps in a row, ("sticky", p) keeps its value and draws a new one
    # with probability p; every other input is uniform.
    stimulus: dict = field(default_factory=dict)
    files: tuple = ()
    # Steps after which the asap7 flavour must show the outputs of the others: before,
    # registers without reset may differ, since there their inverted outputs start at 0.
    asap7_warmup: int = 0

    @property
    def sources(self):
        return [DESIGN_DIR / f for f in (self.files or (f"{self.name}.v",))]


DESIGNS = (
    Design("counter", stimulus={"rst": ("rare", 0.04), "load": ("rare", 0.1), "en": ("sticky", 0.2)}),
    Design("alu", steps=400, stimulus={"rst": ("rare", 0.03)}),
    Design("uart_tx", steps=600, stimulus={"rst": ("rare", 0.005), "start": ("rare", 0.3),
                                           "div": ("sticky", 0.02), "parity_en": ("sticky", 0.05)}),
    Design("shift_lfsr", stimulus={"rst": ("rare", 0.02), "en": ("sticky", 0.3)}, asap7_warmup=7),
    Design("multiplier", clocked=False, reset=False),
    # The asynchronous load is a one-step pulse: the gate flavour (async2sync) shows the
    # load value while the load is held, the word flavour only at its edges.
    Design("hier", stimulus={"rst": ("rare", 0.03), "ld": ("pulse", 0.15)}),
)
DESIGNS_BY_NAME = {d.name: d for d in DESIGNS}

WORD_CELLS = frozenset(
    "$add $sub $mul $div $mod $neg $eq $ne $lt $le $gt $ge $and $or $xor $shl $shr $pos $not "
    "$logic_and $logic_or $logic_not $reduce_and $reduce_or $reduce_bool $mux $pmux $bmux "
    "$dff $aldff $adffe".split())
GATE_CELLS = frozenset(
    "$_BUF_ $_NOT_ $_AND_ $_ANDNOT_ $_NAND_ $_NOR_ $_OR_ $_ORNOT_ $_XNOR_ $_XOR_ $_AOI3_ $_MUX_ "
    "$_NMUX_ $_OAI3_ $_DFF_P_ $_SDFF_PP0_".split())
# The ASAP7 cells tesvori simulates: base names followed by their drive strengths.
_ASAP7_TABLE = """
BUF x10 x12 x12f x16f x24 x2 x3 x4 x4f x5 x6f x8 | HB 1xp67 2xp67 3xp67 4xp67
CKINVDC x10 x11 x12 x14 x16 x20 x5p33 x6p67 x8 x9p33 | INV x11 x13 x1 x2 x3 x4 x5 x6 x8 xp33 xp67
AND2 x2 x4 x6 | AND3 x1 x2 x4 | AND4 x1 x2 | AND5 x1 x2 | FA x1 | HA xp5 | MAJI xp5 | MAJ x2 x3
NAND2 x1 x1p5 x2 xp33 xp5 xp67 | NAND3 x1 x2 xp33 | NAND4 xp25 xp75 | NAND5 xp2
NOR2 x1 x1p5 x2 xp33 xp67 | NOR3 x1 x2 xp33 | NOR4 xp25 xp75 | NOR5 xp2
OR2 x2 x4 x6 | OR3 x1 x2 x4 | OR4 x1 x2 | OR5 x1 x2 | TIEHI x1 | TIELO x1
XNOR2 x1 x2 xp5 | XOR2 x1 x2 xp5 | O2A1O1I xp33 xp5 | OA211 x2 | OA21 x2 | OA221 x2 | OA222 x2
OA22 x2 | OA31 x2 | OA331 x1 x2 | OA332 x1 x2 | OA333 x1 x2 | OA33 x2 | OAI211 xp5
OAI21 x1 xp33 xp5 | OAI221 xp5 | OAI222 xp33 | OAI22 x1 xp33 xp5 | OAI311 xp33 | OAI31 xp33 xp67
OAI321 xp33 | OAI322 xp33 | OAI32 xp33 | OAI331 xp33 | OAI332 xp33 | OAI333 xp33 | OAI33 xp33
A2O1A1I xp33 | A2O1A1O1I xp25 | AO211 x2 | AO21 x1 x2 | AO221 x1 x2 | AO222 x2 | AO22 x1 x2
AO31 x2 | AO322 x2 | AO32 x1 x2 | AO331 x1 x2 | AO332 x1 x2 | AO333 x1 x2 | AO33 x2
AOI211 x1 xp5 | AOI21 x1 xp33 xp5 | AOI221 x1 xp5 | AOI222 xp33 | AOI22 x1 xp33 xp5
AOI311 xp33 | AOI31 xp33 xp67 | AOI321 xp33 | AOI322 xp5 | AOI32 xp33 | AOI331 xp33
AOI332 xp33 | AOI333 xp33 | AOI33 xp33 | DFFHQN x1 x2 x3
"""
ASAP7_CELLS = frozenset(
    f"{group.split()[0]}{size}_ASAP7_75t_R"
    for group in _ASAP7_TABLE.replace("\n", "|").split("|") if group.strip()
    for size in group.split()[1:])
assert len(ASAP7_CELLS) == 172
ASAP7_FLOPS = tuple(f"DFFHQN{s}_ASAP7_75t_R" for s in ("x1", "x2", "x3"))
SUPPORTED = {"word": WORD_CELLS, "gate": GATE_CELLS, "asap7": ASAP7_CELLS}
assert len(WORD_CELLS) + len(GATE_CELLS) + len(ASAP7_CELLS) == 219

# The flip-flop cell types with their clock, data and output ports. The output of the
# ASAP7 flip-flop is inverted.
FLOPS = {
    "$dff": "Q", "$adffe": "Q", "$aldff": "Q", "$_DFF_P_": "Q", "$_SDFF_PP0_": "Q",
    **{t: "QN" for t in ASAP7_FLOPS},
}


class FlowError(RuntimeError):
    pass


def shared_dir():
    """The shared fixtures directory: TESVORI_SHARED_DIR when it is set, else ../shared
    next to the repository; None when it does not exist."""
    env = os.environ.get("TESVORI_SHARED_DIR")
    cand = Path(env) if env else REPO.parent / "shared"
    return cand if cand.is_dir() else None


def tool_missing():
    """Text naming the missing tools, or None."""
    missing = [t for t in ("yosys", "iverilog", "vvp") if shutil.which(t) is None]
    return f"not installed: {', '.join(missing)}" if missing else None


def readme_blocks(heading, readme=README):
    """[(info string, [line])]: the fenced code blocks under the README's "Preparing a
    netlist" heading `heading` (a `###` heading), in order."""
    text = Path(readme).read_text()
    section = text.partition("\n## Preparing a netlist\n")[2].partition("\n## ")[0]
    part = section.partition(f"\n### {heading}\n")[2].partition("\n### ")[0]
    blocks, block = [], None
    for line in part.splitlines():
        if block is None and line.startswith("```"):
            block = (line[3:].strip(), [])
        elif block is not None and line == "```":
            blocks.append(block)
            block = None
        elif block is not None:
            block[1].append(line)
    return blocks


def readme_flows(readme=README):
    """{flavour: [command]}: the Yosys script of each flavour (the block without an info
    string under its heading), with its placeholders TOP, LIB, MAP and design.v."""
    flows = {}
    for flavour, heading in README_HEADINGS.items():
        scripts = [lines for info, lines in readme_blocks(heading, readme) if not info]
        if len(scripts) != 1:
            raise FlowError(f"{readme}: {len(scripts)} Yosys scripts under the heading {heading!r}")
        flows[flavour] = scripts[0]
    return flows


def fill_placeholders(line, top, sources, liberty=None):
    """One command of a README script with TOP, LIB, MAP and design.v replaced."""
    def value(m):
        name = m.group(0)
        if name == "LIB" and liberty is None:
            raise FlowError("the asap7 flavour needs the liberty file")
        return {"TOP": top, "LIB": str(liberty), "MAP": str(WORD_MAP), "design.v": " ".join(sources)}[name]
    return re.sub(r"\b(TOP|LIB|MAP)\b|(?<![\w.])design\.v\b", value, line)


def yosys_script(design, flavour, liberty=None):
    """The README's commands that turn the design's sources into the flavour's netlist
    and order file, and the writing of the reference Verilog (all into the current
    directory)."""
    if flavour not in FLAVOURS:
        raise ValueError(flavour)
    sources = [src.name for src in design.sources]
    script = [fill_placeholders(line, design.name, sources, liberty) for line in readme_flows()[flavour]]
    return script + ["write_verilog -noattr -noexpr -norename reference.v"]


@dataclass
class Netlist:
    design: Design
    flavour: str
    dir: Path
    json: Path
    torder: Path
    verilog: Path
    top: str
    cell_types: dict  # type -> count
    ports: list  # [(name, direction, width)] in netlist order


def tool_env():
    """The environment for Yosys and Icarus: without the sanitizer runtimes that a
    sanitized test run preloads for the interpreter (Icarus trips over ASan's realloc)."""
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    return env


def _run(cmd, cwd, log, timeout):
    with open(log, "w") as out:
        r = subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT, timeout=timeout, env=tool_env())
    if r.returncode != 0:
        tail = Path(log).read_text().splitlines()[-20:]
        raise FlowError(f"{' '.join(map(str, cmd[:2]))} failed in {cwd}:\n" + "\n".join(tail))


def check_netlist(path, flavour, top):
    """Cell-type counts and ports of the top module; fails unless every cell type is one
    tesvori simulates and no connection or netname holds an x or z bit."""
    doc = json.loads(Path(path).read_text())
    module = doc["modules"][top]
    counts = {}
    for cell in module["cells"].values():
        # what newer Yosys keeps of a flattened module's scopes: no cell to tesvori
        if cell["type"] != "$scopeinfo":
            counts[cell["type"]] = counts.get(cell["type"], 0) + 1
    unsupported = sorted(set(counts) - SUPPORTED[flavour])
    if unsupported:
        raise FlowError(f"{path}: unsupported cell types {unsupported}")
    for name, cell in module["cells"].items():
        for port, bits in cell["connections"].items():
            if any(b in ("x", "z") for b in bits):
                raise FlowError(f"{path}: cell {name} port {port} has x/z bits")
    for name, net in module["netnames"].items():
        if any(b in ("x", "z") for b in net["bits"]):
            raise FlowError(f"{path}: netname {name} has x/z bits")
    ports = [(n, p["direction"], len(p["bits"])) for n, p in module["ports"].items()]
    return counts, ports


def synthesize(design, flavour, workdir, liberty=None, timeout=600):
    """Runs the flavour's flow for the design in workdir/DESIGN-FLAVOUR and returns the
    Netlist. liberty: the unpacked liberty file (asap7 only)."""
    out = Path(workdir).resolve() / f"{design.name}-{flavour}"
    out.mkdir(parents=True, exist_ok=True)
    for src in design.sources:
        shutil.copy(src, out / src.name)
    script = yosys_script(design, flavour, liberty)
    (out / "flow.ys").write_text("\n".join(script) + "\n")
    _run(["yosys", "-q", "-s", "flow.ys"], out, out / "yosys.log", timeout)
    counts, ports = check_netlist(out / "netlist.json", flavour, design.name)
    return Netlist(design, flavour, out, out / "netlist.json", out / "torder.txt",
                   out / "reference.v", design.name, counts, ports)


def unpack_liberty(workdir):
    """The liberty file unpacked into workdir (Yosys reads no gzip)."""
    dst = Path(workdir).resolve() / LIBERTY_GZ.stem
    if not dst.exists():
        dst.parent.mkdir(parents=True, exist_ok=True)
        dst.write_bytes(gzip.decompress(LIBERTY_GZ.read_bytes()))
    return dst


def synthesize_all(workdir, designs=DESIGNS, flavours=FLAVOURS, jobs=None):
    """Every design in every flavour, in parallel. Returns {(design, flavour): Netlist}."""
    liberty = unpack_liberty(workdir) if "asap7" in flavours else None
    tasks = [(d, f) for d in designs for f in flavours]
    with concurrent.futures.ThreadPoolExecutor(jobs or os.cpu_count()) as pool:
        futures = {(d.name, f): pool.submit(synthesize, d, f, workdir, liberty) for d, f in tasks}
        return {key: fut.result() for key, fut in futures.items()}


def flop_order_inversions(netlist_json, torder, top):
    """Flip-flops whose D input is another flip-flop's output (or, for a word-level
    register, a lower bit of its own output) and which the order file lists before
    that driver: (user, bit, driver, bit) for each. An evaluation that visits the cells
    in the reverse of the file and lets later cells see new values at once would shift
    such a pair in one clock edge."""
    module = json.loads(Path(netlist_json).read_text())["modules"][top]
    order = {}
    for line in Path(torder).read_text().splitlines():
        line = line.strip()
        if line.startswith("cell "):
            order.setdefault(line[5:], len(order))
    driver = {}
    for name, cell in module["cells"].items():
        port = FLOPS.get(cell["type"])
        if port:
            for i, bit in enumerate(cell["connections"][port]):
                driver[bit] = (name, i)
    found = []
    for name, cell in module["cells"].items():
        if cell["type"] not in FLOPS:
            continue
        for i, bit in enumerate(cell["connections"]["D"]):
            if bit not in driver:
                continue
            src, j = driver[bit]
            if (src == name and j < i) or (src != name and order.get(src, -1) > order.get(name, -1)):
                found.append((name, i, src, j))
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    names = argv[2:] or [d.name for d in DESIGNS]
    results = synthesize_all(argv[1], [DESIGNS_BY_NAME[n] for n in names])
    for (name, flavour), net in sorted(results.items()):
        cells = sum(net.cell_types.values())
        print(f"{name:12} {flavour:6} {cells:6} cells  {' '.join(sorted(net.cell_types))}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
