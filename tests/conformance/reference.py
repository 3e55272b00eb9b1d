"""reference.py: seeded stimulus for a design, and the reference run of a synthesized
netlist in Icarus Verilog with Yosys's cell models (simcells.v, simlib.v) and the ASAP7
models written from the liberty file.

The testbench follows the step structure of tesvori's calls exactly:

    reset phase (clocked designs): rst = 1; 2 x (settle; clk = 1; settle; clk = 0;
        settle); rst = 0; settle; sample "R"     -- eval_reset_clocked(2)
    every step: write the inputs; settle; sample "S"                 -- eval()
        clocked designs: clk = 1; settle; clk = 0; settle; sample "C" -- eval_clocked(1)

where a settle is #1 of zero-delay activity. Every flip-flop starts at 0, as every
tesvori net does: the testbench writes 0 into each model's state register at time 0,
before anything is counted. It counts the rises and falls of every flip-flop output, of
every input bit and of the clock.
"""

import json
import random
import re
import subprocess
import zlib
from dataclasses import dataclass
from pathlib import Path

import asap7_models
from flow import FLOPS, RESET_CYCLES, FlowError, tool_env

YOSYS_SHARE = Path("/usr/share/yosys")


def stimulus(design, ports, seed=None):
    """One dict of input values per step, for every input but the clock. The same
    design always gets the same sequence (seeded from its name)."""
    rng = random.Random(zlib.crc32(design.name.encode()) if seed is None else seed)
    inputs = [(n, w) for n, d, w in ports if d == "input" and not (design.clocked and n == "clk")]
    state = {n: 0 for n, _ in inputs}
    steps = []
    for _ in range(design.steps):
        values = {}
        for name, width in inputs:
            kind = design.stimulus.get(name)
            if kind is None:
                v = rng.getrandbits(width)
            elif kind[0] == "rare":
                v = int(rng.random() < kind[1])
            elif kind[0] == "pulse":
                v = int(state[name] == 0 and rng.random() < kind[1])
            elif kind[0] == "sticky":
                v = rng.getrandbits(width) if rng.random() < kind[1] else state[name]
            else:
                raise ValueError(kind)
            values[name] = state[name] = v
        steps.append(values)
    return steps


@dataclass
class FlopBit:
    cell: str
    type: str
    index: int
    net: int


def flop_bits(netlist_json, top):
    """Every flip-flop output bit of the top module: cell, type, bit index, net."""
    module = json.loads(Path(netlist_json).read_text())["modules"][top]
    bits = []
    for name, cell in module["cells"].items():
        port = FLOPS.get(cell["type"])
        if port is None:
            continue
        for i, net in enumerate(cell["connections"][port]):
            if isinstance(net, int):
                bits.append(FlopBit(name, cell["type"], i, net))
    return bits


def _esc(name):
    # an escaped identifier ends at white space
    return "\\" + name + " "


def _state_ref(bit, state_regs):
    """The testbench's reference to a flip-flop's state bit: the Q register of Yosys's
    models, the state register of the liberty models."""
    cell = "dut." + _esc(bit.cell)
    if bit.type.startswith("$_"):
        return f"{cell}.Q"
    if bit.type.startswith("$"):
        return f"{cell}.Q[{bit.index}]"
    return f"{cell}.{state_regs[bit.type]}"


@dataclass
class Reference:
    reset: dict  # outputs after the reset phase (clocked designs)
    settle: list  # per step: outputs after the settle
    clock: list  # per step: outputs after the clock cycle (clocked designs)
    flop_toggles: dict  # net -> (rising, falling)
    input_toggles: dict  # (port, bit) -> (rising, falling); ("clk", 0) for the clock


def testbench(net, steps, flops, state_regs, workdir):
    """Writes tb.v and the stimulus files for the netlist into workdir."""
    design = net.design
    ins = [(n, w) for n, d, w in net.ports if d == "input"]
    outs = [(n, w) for n, d, w in net.ports if d == "output"]
    driven = [(n, w) for n, w in ins if not (design.clocked and n == "clk")]
    n_steps = len(steps)
    for name, width in driven:
        digits = max(1, (width + 3) // 4)
        (workdir / f"stim_{name}.hex").write_text("".join(f"{s[name]:0{digits}x}\n" for s in steps))
    monitored = [_state_ref(b, state_regs) for b in flops]
    monitored += [f"in_{n}[{i}]" for n, w in ins for i in range(w)]
    lines = ["`timescale 1ns/1ps", "module tb;"]
    for n, w in ins:
        lines.append(f"  reg [{w - 1}:0] in_{n} = 0;")
        if (n, w) in driven:
            lines.append(f"  reg [{w - 1}:0] stim_{n} [0:{n_steps - 1}];")
    for n, w in outs:
        lines.append(f"  wire [{w - 1}:0] out_{n};")
    conns = [f".{_esc(n)}(in_{n})" for n, _ in ins] + [f".{_esc(n)}(out_{n})" for n, _ in outs]
    lines.append(f"  {_esc(net.top)} dut ({', '.join(conns)});")
    m = len(monitored)
    lines += [
        "  integer fd, s, k;",
        "  reg counting = 0;",
        f"  integer rise [0:{m - 1}];",
        f"  integer fall [0:{m - 1}];",
    ]
    for k, ref in enumerate(monitored):
        lines.append(f"  always @(posedge {ref}) if (counting) rise[{k}] = rise[{k}] + 1;")
        lines.append(f"  always @(negedge {ref}) if (counting) fall[{k}] = fall[{k}] + 1;")
    lines.append("  task sample;")
    lines.append("    begin")
    for n, _ in outs:
        lines.append(f'      $fwrite(fd, " %b", out_{n});')
    lines += ['      $fwrite(fd, "\\n");', "    end", "  endtask"]
    lines += [
        "  initial begin",
        f"    for (k = 0; k < {m}; k = k + 1) begin rise[k] = 0; fall[k] = 0; end",
    ]
    for n, _ in driven:
        lines.append(f'    $readmemh("stim_{n}.hex", stim_{n});')
    lines.append('    fd = $fopen("trace.txt", "w");')
    for b in flops:
        lines.append(f"    {_state_ref(b, state_regs)} = 1'b0;")
    lines.append("    #1 counting = 1;")
    if design.clocked and design.reset:
        lines += [
            "    in_rst = 1;",
            f"    repeat ({RESET_CYCLES}) begin #1 in_clk = 1; #1 in_clk = 0; #1; end",
            "    in_rst = 0;",
            '    #1 $fwrite(fd, "R");',
            "    sample;",
        ]
    lines.append(f"    for (s = 0; s < {n_steps}; s = s + 1) begin")
    for n, _ in driven:
        lines.append(f"      in_{n} = stim_{n}[s];")
    lines += ['      #1 $fwrite(fd, "S %0d", s);', "      sample;"]
    if design.clocked:
        lines += ["      in_clk = 1;", "      #1 in_clk = 0;", '      #1 $fwrite(fd, "C %0d", s);', "      sample;"]
    lines += [
        "    end",
        f'    for (k = 0; k < {m}; k = k + 1) $fwrite(fd, "T %0d %0d %0d\\n", k, rise[k], fall[k]);',
        "    $fclose(fd);",
        "    $finish;",
        "  end",
        "endmodule",
    ]
    (workdir / "tb.v").write_text("\n".join(lines) + "\n")


def _values(fields, outs, where):
    if len(fields) != len(outs):
        raise FlowError(f"reference trace {where}: {len(fields)} values for {len(outs)} outputs")
    vals = {}
    for (name, _), text in zip(outs, fields):
        if re.search(r"[^01]", text):
            raise FlowError(f"reference trace {where}: output {name} is {text} (x or z)")
        vals[name] = int(text, 2)
    return vals


def run_reference(net, steps, models=None, timeout=600):
    """Simulates the netlist in Icarus Verilog with the given stimulus. models: the
    ASAP7 models (asap7_models.CellModel by name), needed for that flavour."""
    workdir = net.dir / "reference"
    workdir.mkdir(exist_ok=True)
    flops = flop_bits(net.json, net.top)
    sources = [net.verilog, YOSYS_SHARE / "simcells.v", YOSYS_SHARE / "simlib.v"]
    state_regs = {}
    if net.flavour == "asap7":
        used = sorted(t for t in net.cell_types)
        asap7_models.write_models(models, workdir / "asap7_cells.v", used)
        sources.append(workdir / "asap7_cells.v")
        state_regs = {t: next(iter(models[t].state_regs)) for t in used if models[t].state_regs}
    testbench(net, steps, flops, state_regs, workdir)
    cmd = ["iverilog", "-g2012", "-o", "tb.vvp", "-s", "tb", "tb.v"] + [str(s) for s in sources]
    for args, log in ((cmd, "iverilog.log"), (["vvp", "-n", "tb.vvp"], "vvp.log")):
        with open(workdir / log, "w") as out:
            r = subprocess.run(args, cwd=workdir, stdout=out, stderr=subprocess.STDOUT, timeout=timeout,
                               env=tool_env())
        if r.returncode != 0:
            tail = (workdir / log).read_text().splitlines()[-20:]
            raise FlowError(f"{args[0]} failed in {workdir}:\n" + "\n".join(tail))
    return parse_trace(net, workdir / "trace.txt", flops)


def parse_trace(net, path, flops):
    ins = [(n, w) for n, d, w in net.ports if d == "input"]
    outs = [(n, w) for n, d, w in net.ports if d == "output"]
    reset, settle, clock, counts = None, [], [], {}
    for line in Path(path).read_text().splitlines():
        f = line.split()
        if f[0] == "R":
            reset = _values(f[1:], outs, "after reset")
        elif f[0] == "S":
            settle.append(_values(f[2:], outs, f"step {f[1]} after settle"))
        elif f[0] == "C":
            clock.append(_values(f[2:], outs, f"step {f[1]} after clock"))
        elif f[0] == "T":
            counts[int(f[1])] = (int(f[2]), int(f[3]))
    flop_toggles = {}
    for k, bit in enumerate(flops):
        flop_toggles[bit.net] = counts[k]
    input_toggles = {}
    k = len(flops)
    for n, w in ins:
        for i in range(w):
            input_toggles[(n, i)] = counts[k]
            k += 1
    return Reference(reset, settle, clock, flop_toggles, input_toggles)
