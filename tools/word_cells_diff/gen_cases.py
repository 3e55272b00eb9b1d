#!/usr/bin/env python3
"""gen_cases.py: random word-level cell cases with the outputs of Yosys's own cell models.

Every combinational word-level kind that tesvori simulates is drawn with random widths
(0 to 200 bits for A, B and Y, a third of the cases within one 64-bit word), signedness
and values. The cases are instantiated as cells of Yosys's simulation library (simlib.v)
in one testbench run by Icarus Verilog, or evaluated by Yosys itself, and each is
written with the output it gave:

    <type> [A_SIGNED=<0|1> B_SIGNED=<0|1>] A=<bits> [B=<bits>] [S=<bits>] Y=<bits> src=<source>

Bits are written most significant first; an empty list is written as nothing after "=".
The source says where the expected Y comes from:

  iverilog  simlib.v run by Icarus Verilog.
  yosys     Yosys's own evaluation of the cell (`eval`), for $bmux, whose simlib.v model
            in Yosys 0.23 selects single bits instead of slices when WIDTH > 1, and for
            $div and $mod, since Icarus Verilog 11 divides values wider than 64 bits by 1
            wrongly (it gives 0).
  hand      this script's model, where the cell models give x or cannot be written:
            division and remainder by zero, where tesvori follows the gates Yosys
            synthesizes (unsigned a / 0 all ones, signed a / 0 is 1 for a negative a,
            else -1; a % 0 is a); $pmux with several select bits set, where tesvori
            takes the highest one; and ports of 0 bits, which Verilog cannot declare.

The model is checked against the simulators on every other case, so it agrees with
them wherever they have an answer. With --check-yosys N, N division-by-zero cells of
at most 12 bits are also synthesized by Yosys and their gates evaluated with `eval`,
confirming the hand values against the synthesized divider.

Usage: gen_cases.py [--seed N] [--count N] [--out FILE] [--check-yosys N]
"""

import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

SIMLIB = "/usr/share/yosys/simlib.v"

TWO_OPERAND = ["$add", "$sub", "$mul", "$div", "$mod", "$eq", "$ne", "$lt", "$le", "$gt", "$ge",
               "$and", "$or", "$xor"]
SHIFTS = ["$shl", "$shr"]
ONE_OPERAND = ["$neg", "$not", "$pos"]
LOGIC = ["$logic_and", "$logic_or", "$logic_not", "$reduce_and", "$reduce_or", "$reduce_bool"]
MUXES = ["$mux", "$pmux", "$bmux"]
KINDS = TWO_OPERAND + SHIFTS + ONE_OPERAND + LOGIC + MUXES
HAS_B = set(TWO_OPERAND + SHIFTS + ["$logic_and", "$logic_or", "$mux", "$pmux"])
HAS_SIGN = set(TWO_OPERAND + SHIFTS + ONE_OPERAND + LOGIC)
# Kinds whose expected outputs come from Yosys's eval rather than simlib.v (see above).
BY_YOSYS = {"$bmux", "$div", "$mod"}

# Widths around the machine-word edges come up often; the rest uniformly.
EDGE_WIDTHS = [0, 1, 2, 31, 32, 33, 42, 63, 64, 65, 127, 128, 129, 200]


def width(rng, top=200):
    if rng.random() < 0.4:
        return rng.choice([w for w in EDGE_WIDTHS if w <= top])
    return rng.randint(0, top)


def value(rng, n):
    """A value of n bits: 0, all ones, the most negative, 1, small, or random."""
    return pick_value(rng, n) & ((1 << n) - 1)


def pick_value(rng, n):
    if n == 0:
        return 0
    pick = rng.random()
    if pick < 0.08:
        return 0
    if pick < 0.16:
        return (1 << n) - 1
    if pick < 0.22:
        return 1 << (n - 1)
    if pick < 0.28:
        return 1
    if pick < 0.38:
        return rng.randint(0, min(n, 8) ** 2)  # small, also small shift amounts
    if pick < 0.44:
        return ((1 << n) - 1) ^ rng.randint(0, 15)  # small negative
    return rng.getrandbits(n)


# ---- The model: Yosys's definitions on Python integers. ----

def signed_of(v, n):
    return v - (1 << n) if n > 0 and (v >> (n - 1)) & 1 else v


def ext(v, n, to, sign):
    """v (n bits) taken to `to` bits: cut, or extended from its top bit or with zeros."""
    if sign:
        v = signed_of(v, n)
    return v & ((1 << to) - 1)


def model(case):
    t, sign = case["type"], case["sign"]
    a, na = case["A"]
    b, nb = case.get("B", (0, 0))
    s, ns = case.get("S", (0, 0))
    ny = case["ny"]
    mask = (1 << ny) - 1
    if t in ("$add", "$sub", "$mul", "$and", "$or", "$xor"):
        x, y = ext(a, na, ny, sign), ext(b, nb, ny, sign)
        r = {"$add": x + y, "$sub": x - y, "$mul": x * y, "$and": x & y, "$or": x | y, "$xor": x ^ y}[t]
        return r & mask
    if t == "$neg":
        return -ext(a, na, ny, sign) & mask
    if t == "$not":
        return ~ext(a, na, ny, sign) & mask
    if t == "$pos":
        return ext(a, na, ny, sign)
    if t in ("$div", "$mod"):
        n = max(na, nb, ny)
        x, y = ext(a, na, n, sign), ext(b, nb, n, sign)
        if sign:
            x, y = signed_of(x, n), signed_of(y, n)
        mx, my = abs(x), abs(y)
        q, r = ((1 << n) - 1, mx) if my == 0 else (mx // my, mx % my)
        if (x < 0) != (y < 0):
            q = -q
        if x < 0:
            r = -r
        return (q if t == "$div" else r) & mask
    if t in ("$eq", "$ne", "$lt", "$le", "$gt", "$ge"):
        n = max(na, nb)
        x, y = ext(a, na, n, sign), ext(b, nb, n, sign)
        if sign:
            x, y = signed_of(x, n), signed_of(y, n)
        r = {"$eq": x == y, "$ne": x != y, "$lt": x < y, "$le": x <= y, "$gt": x > y, "$ge": x >= y}[t]
        return int(r) & mask
    if t == "$shl":
        return 0 if b >= ny else (ext(a, na, ny, sign) << b) & mask
    if t == "$shr":
        n = max(na, ny)
        return 0 if b >= n else (ext(a, na, n, sign) >> b) & mask
    if t == "$logic_not":
        return int(a == 0)
    if t == "$logic_and":
        return int(a != 0 and b != 0)
    if t == "$logic_or":
        return int(a != 0 or b != 0)
    if t in ("$reduce_or", "$reduce_bool"):
        return int(a != 0)
    if t == "$reduce_and":
        return int(a == (1 << na) - 1)
    if t == "$mux":
        return b if s & 1 else a
    if t == "$pmux":
        if s == 0:
            return a
        k = s.bit_length() - 1
        return (b >> (k * ny)) & mask
    if t == "$bmux":
        return (a >> (s * ny)) & mask
    raise ValueError(t)


def needs_hand(case):
    """Cases where simlib.v gives x or cannot be instantiated as they stand."""
    t = case["type"]
    if case["ny"] == 0:
        return True
    if t in ("$div", "$mod") and case["B"][0] == 0:
        return True
    if t == "$pmux" and (bin(case["S"][0]).count("1") > 1 or case["S"][1] == 0):
        return True
    if t == "$bmux" and case["S"][1] == 0:
        return True
    # An empty operand is 0; a 1-bit 0 stands in for it in Verilog except where the
    # width itself matters: $reduce_and of nothing is 1.
    if t == "$reduce_and" and case["A"][1] == 0:
        return True
    return False


# ---- Drawing cases ----

def draw(rng):
    t = rng.choice(KINDS)
    case = {"type": t, "sign": False}
    if t in HAS_SIGN:
        case["sign"] = rng.random() < 0.5
        case["b_signed"] = case["sign"] if t not in SHIFTS else rng.random() < 0.5
    if t == "$mux":
        w = width(rng)
        case["A"] = (value(rng, w), w)
        case["B"] = (value(rng, w), w)
        case["S"] = (rng.getrandbits(1), 1)
        case["ny"] = w
    elif t == "$pmux":
        w, ns = width(rng, 64), rng.randint(0, 24)
        case["A"] = (value(rng, w), w)
        case["B"] = (rng.getrandbits(w * ns) if w * ns else 0, w * ns)
        sel = 0
        roll = rng.random()
        if ns and roll < 0.75:
            sel = 1 << rng.randrange(ns)
        elif ns and roll < 0.9:
            sel = rng.getrandbits(ns)
        case["S"] = (sel, ns)
        case["ny"] = w
    elif t == "$bmux":
        ns = rng.randint(0, 5)
        w = width(rng, 200 >> ns)
        case["A"] = (rng.getrandbits(w << ns) if w << ns else 0, w << ns)
        case["S"] = (rng.getrandbits(ns) if ns else 0, ns)
        case["ny"] = w
    else:
        # A third of the cases fit one machine word throughout, the common case.
        top = 64 if rng.random() < 0.35 else 200
        na, ny = width(rng, top), width(rng, top)
        if t in LOGIC:
            ny = max(ny, 1) if rng.random() < 0.5 else 1
        case["A"] = (value(rng, na), na)
        if t in HAS_B:
            nb = width(rng, top)
            if t in SHIFTS and rng.random() < 0.7:
                nb = rng.randint(1, 9)  # shift amounts mostly within reach
            bv = value(rng, nb)
            if t in ("$div", "$mod") and rng.random() < 0.1:
                bv = 0
            case["B"] = (bv, nb)
        case["ny"] = ny
    return case


def bits(v, n):
    return format(v, "0%db" % n) if n else ""


def verilog_operand(v, n):
    # Verilog has no empty vectors: an empty operand is the 1-bit 0 it stands for.
    return "%d'b%s" % (max(n, 1), bits(v, n) or "0")


def instance(i, case):
    t = case["type"]
    params, ports = [], []
    na, nb, ns, ny = case["A"][1], case.get("B", (0, 0))[1], case.get("S", (0, 0))[1], case["ny"]
    if t in ("$mux", "$pmux", "$bmux"):
        params.append(("WIDTH", ny))
        if t != "$mux":
            params.append(("S_WIDTH", ns))
    else:
        params += [("A_SIGNED", int(case["sign"])), ("A_WIDTH", max(na, 1)), ("Y_WIDTH", ny)]
        if t in HAS_B:
            params += [("B_SIGNED", int(case["b_signed"])), ("B_WIDTH", max(nb, 1))]
    ports.append(("A", verilog_operand(*case["A"])))
    if t in HAS_B:
        ports.append(("B", verilog_operand(*case["B"])))
    if "S" in case:
        ports.append(("S", verilog_operand(*case["S"])))
    ports.append(("Y", "y%d" % i))
    p = ", ".join(".%s(%d)" % kv for kv in params)
    c = ", ".join(".%s(%s)" % kv for kv in ports)
    return "  wire [%d:0] y%d;\n  \\%s #(%s) c%d (%s);\n" % (ny - 1, i, t, p, i, c)


def run_iverilog(cases):
    """Y of every case by simlib.v; index -> bit text."""
    body = "".join(instance(i, c) for i, c in cases)
    shows = "".join('    $display("%d %%b", y%d);\n' % (i, i) for i, _ in cases)
    tb = "module tb;\n%s  initial begin\n    #1;\n%s  end\nendmodule\n" % (body, shows)
    with tempfile.TemporaryDirectory() as d:
        src, out = os.path.join(d, "tb.v"), os.path.join(d, "tb.vvp")
        with open(src, "w") as f:
            f.write(tb)
        subprocess.run(["iverilog", "-s", "tb", "-o", out, SIMLIB, src], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        text = subprocess.run(["vvp", "-n", out], check=True, capture_output=True, text=True).stdout
    results = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0].isdigit():
            results[int(parts[0])] = parts[1]
    return results


def run_yosys_eval(cases):
    """Y of every case by Yosys's evaluation of the cell itself; index -> bit text."""
    if not cases:
        return {}
    widths = {i: c["ny"] for i, c in cases}
    body = "".join(instance(i, c).replace("  wire [", "  output [") for i, c in cases)
    ports = ", ".join("y%d" % i for i, _ in cases)
    verilog = "module top(%s);\n%sendmodule\n" % (ports, body)
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "cells.v")
        with open(src, "w") as f:
            f.write(verilog)
        script = "read_verilog -icells %s; hierarchy -top top; %s" % (
            src, "; ".join("eval -show y%d" % i for i, _ in cases))
        log = subprocess.run(["yosys", "-p", script], check=True, capture_output=True, text=True).stdout
    results = {}
    for line in log.splitlines():
        line = line.strip()
        if line.startswith("Eval result: \\y"):
            name, val = line[len("Eval result: \\y"):].split(" = ")
            val = val.rstrip(".")
            i = int(name)
            # Yosys prints a defined value of exactly 32 bits in decimal.
            results[i] = val.split("'")[1] if "'" in val else bits(int(val), widths[i])
    return results


def check_with_yosys(rng, count):
    """Synthesizes `count` small division-by-zero cells and compares Yosys's evaluation
    of the gates with the hand values."""
    picked = []
    for _ in range(count):
        sign = rng.random() < 0.5
        c = {"type": rng.choice(["$div", "$mod"]), "sign": sign, "b_signed": sign}
        na = rng.randint(1, 12)
        c["A"] = (value(rng, na), na)
        c["B"] = (0, rng.randint(1, 12))
        c["ny"] = rng.randint(1, 12)
        picked.append(c)
    lines, sets, shows = [], [], []
    for i, c in enumerate(picked):
        sg = "signed " if c["sign"] else ""
        op = "/" if c["type"] == "$div" else "%"
        lines.append("  input %s[%d:0] a%d; input %s[%d:0] b%d; output [%d:0] y%d; assign y%d = a%d %s b%d;"
                     % (sg, c["A"][1] - 1, i, sg, c["B"][1] - 1, i, c["ny"] - 1, i, i, i, op, i))
        sets += ["-set a%d %d'b%s" % (i, c["A"][1], bits(*c["A"])), "-set b%d %d'b%s" % (i, c["B"][1], bits(*c["B"]))]
        shows.append("y%d" % i)
    ports = ", ".join("a%d, b%d, y%d" % (i, i, i) for i in range(len(picked)))
    verilog = "module top(%s);\n%s\nendmodule\n" % (ports, "\n".join(lines))
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "div.v")
        with open(src, "w") as f:
            f.write(verilog)
        evals = "; ".join("eval %s -show %s" % (" ".join(sets), y) for y in shows)
        script = "read_verilog %s; synth -top top; %s" % (src, evals)
        log = subprocess.run(["yosys", "-p", script], check=True, capture_output=True, text=True).stdout
    got = {}
    for line in log.splitlines():
        line = line.strip()
        # "Eval result: \y0 = 8'00000001."
        if line.startswith("Eval result: \\y"):
            name, val = line[len("Eval result: \\"):].split(" = ")
            got[name] = val.split("'")[1].rstrip(".")
    for i, c in enumerate(picked):
        want = bits(model(c), c["ny"])
        if got.get("y%d" % i) != want:
            sys.exit("yosys disagrees on %s: %s, hand %s" % (describe(c), got.get("y%d" % i), want))
    print("yosys synth+eval agrees with %d hand division-by-zero cases" % len(picked), file=sys.stderr)


def describe(case):
    return line_of(case, bits(model(case), case["ny"]), "?")


def line_of(case, y, source):
    t = case["type"]
    out = [t]
    if t in HAS_SIGN and t not in LOGIC:
        out += ["A_SIGNED=%d" % case["sign"], "B_SIGNED=%d" % case.get("b_signed", 0)]
    out.append("A=" + bits(*case["A"]))
    if t in HAS_B:
        out.append("B=" + bits(*case["B"]))
    if "S" in case:
        out.append("S=" + bits(*case["S"]))
    out += ["Y=" + y, "src=" + source]
    return " ".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=3000)
    ap.add_argument("--out", default="-")
    ap.add_argument("--check-yosys", type=int, default=0, metavar="N")
    args = ap.parse_args()

    rng = random.Random(args.seed)
    cases = [draw(rng) for _ in range(args.count)]
    simulated = [(i, c) for i, c in enumerate(cases) if not needs_hand(c) and c["type"] not in BY_YOSYS]
    evaluated = [(i, c) for i, c in enumerate(cases) if not needs_hand(c) and c["type"] in BY_YOSYS]
    # the two references are separate processes: run them side by side
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        by_yosys = pool.submit(run_yosys_eval, evaluated)
        results = run_iverilog(simulated)
        results.update(by_yosys.result())

    lines = []
    hand = 0
    for i, c in enumerate(cases):
        want = bits(model(c), c["ny"])
        if needs_hand(c):
            lines.append(line_of(c, want, "hand"))
            hand += 1
            continue
        got = results.get(i)
        if got is None or "x" in got or "z" in got:
            sys.exit("the reference gave %r for %s" % (got, describe(c)))
        if got != want:
            sys.exit("the model disagrees with the reference (%s) on %s" % (got, describe(c)))
        lines.append(line_of(c, got, "yosys" if c["type"] in BY_YOSYS else "iverilog"))
    if args.check_yosys:
        check_with_yosys(rng, args.check_yosys)

    header = ["# Word-level cell cases: tools/word_cells_diff/gen_cases.py --seed %d --count %d"
              % (args.seed, args.count),
              "# Expected outputs: %d from Yosys's simlib.v run by Icarus Verilog, %d from Yosys's eval,"
              % (len(simulated), len(evaluated)),
              "# %d by hand (see the script for which and why)." % hand]
    text = "\n".join(header + lines) + "\n"
    if args.out == "-":
        sys.stdout.write(text)
    else:
        with open(args.out, "w") as f:
            f.write(text)
    print("%d cases (%d by hand)" % (len(cases), hand), file=sys.stderr)


if __name__ == "__main__":
    main()
