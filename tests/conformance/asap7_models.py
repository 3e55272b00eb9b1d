"""asap7_models.py: zero-delay Verilog models of liberty cells, written from the
liberty's own `function` and `ff` attributes.

The reference simulation of an ASAP7-mapped netlist needs a model of every cell it uses.
These are made from the library text itself (not from any hand-written model) so that
the reference and the simulator under test share nothing but the liberty file.

Usage as a script: asap7_models.py LIBERTY[.gz] OUT.v [CELL ...]
"""

import gzip
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

# Liberty is a nest of `name (args) { ... }` groups and `name : value ;` or
# `name (values) ;` attributes. Strings may hold anything but quotes; a backslash at a
# line end continues the line.
_TOKEN = re.compile(
    r"""
    (?P<space>\s+|\\\n|/\*.*?\*/|//[^\n]*)
  | (?P<string>"[^"]*")
  | (?P<punct>[{}():;,])
  | (?P<word>[^\s{}():;,"]+)
    """,
    re.VERBOSE | re.DOTALL,
)


@dataclass
class Group:
    kind: str
    args: list
    attrs: dict = field(default_factory=dict)
    groups: list = field(default_factory=list)

    def sub(self, kind):
        return [g for g in self.groups if g.kind == kind]


def _tokens(text):
    pos = 0
    for m in _TOKEN.finditer(text):
        if m.start() != pos:
            raise ValueError(f"liberty: cannot read text at offset {pos}")
        pos = m.end()
        if m.lastgroup == "space":
            continue
        tok = m.group()
        yield tok
    if pos != len(text):
        raise ValueError(f"liberty: cannot read text at offset {pos}")


def _unquote(tok):
    return tok[1:-1] if tok.startswith('"') else tok


def parse_liberty(text):
    """The top `library` group. Attribute values are kept as text (lists for complex
    attributes); only groups and attributes are told apart, nothing is interpreted."""
    toks = list(_tokens(text))
    i = 0
    root = Group("root", [])
    stack = [root]
    while i < len(toks):
        tok = toks[i]
        if tok == "}":
            stack.pop()
            if not stack:
                raise ValueError(f"liberty: unbalanced '}}' at token {i}")
            i += 1
            continue
        name = tok
        nxt = toks[i + 1] if i + 1 < len(toks) else None
        if nxt == ":":
            # simple attribute: name : value ; (the semicolon is sometimes left out)
            stack[-1].attrs[name] = _unquote(toks[i + 2])
            i += 4 if i + 3 < len(toks) and toks[i + 3] == ";" else 3
        elif nxt == "(":
            j = i + 2
            args = []
            while toks[j] != ")":
                if toks[j] != ",":
                    args.append(_unquote(toks[j]))
                j += 1
            j += 1
            if j < len(toks) and toks[j] == "{":
                g = Group(name, args)
                stack[-1].groups.append(g)
                stack.append(g)
                i = j + 1
            else:
                stack[-1].attrs[name] = args
                i = j + 1 if j < len(toks) and toks[j] == ";" else j
        else:
            raise ValueError(f"liberty: unexpected token {tok!r}")
    if len(stack) != 1:
        raise ValueError("liberty: unterminated group")
    libs = root.sub("library")
    if len(libs) != 1:
        raise ValueError("liberty: expected one library group")
    return libs[0]


def read_liberty(path):
    path = Path(path)
    data = gzip.decompress(path.read_bytes()) if path.suffix == ".gz" else path.read_bytes()
    return parse_liberty(data.decode())


# Liberty boolean functions: ! or a trailing ' is NOT, ^ is XOR, * & or juxtaposition
# is AND, + | is OR, 0 and 1 are constants.
_FUNC_TOKEN = re.compile(r"\s*(?:(?P<id>[A-Za-z_][A-Za-z0-9_]*)|(?P<const>[01])|(?P<op>[!'*&+|^()]))")


def function_to_verilog(func):
    """The liberty function as a Verilog expression over its pin and state names."""
    toks = []
    pos = 0
    func = func.strip()
    while pos < len(func):
        m = _FUNC_TOKEN.match(func, pos)
        if not m:
            raise ValueError(f"liberty function {func!r}: cannot read at {pos}")
        pos = m.end()
        toks.append((m.lastgroup, m.group(m.lastgroup)))
    toks.append(("end", None))
    i = 0

    def peek():
        return toks[i]

    def take():
        nonlocal i
        i += 1
        return toks[i - 1]

    def primary():
        kind, val = take()
        if kind == "op" and val == "!":
            e = f"~{primary()}"
        elif kind == "op" and val == "(":
            e = f"({expr_or()})"
            if take() != ("op", ")"):
                raise ValueError(f"liberty function {func!r}: missing ')'")
        elif kind == "id":
            e = val
        elif kind == "const":
            e = f"1'b{val}"
        else:
            raise ValueError(f"liberty function {func!r}: unexpected {val!r}")
        while peek() == ("op", "'"):
            take()
            e = f"~{e}"
        return e

    def starts_primary(tok):
        return tok[0] in ("id", "const") or tok in (("op", "!"), ("op", "("))

    # Inversion binds first, then XOR, then AND, then OR.
    def expr_xor():
        e = primary()
        while peek() == ("op", "^"):
            take()
            e = f"({e} ^ {primary()})"
        return e

    def expr_and():
        e = expr_xor()
        while peek() in (("op", "*"), ("op", "&")) or starts_primary(peek()):
            if peek()[0] == "op" and peek()[1] in "*&":
                take()
            e = f"{e} & {expr_xor()}"
        return e

    def expr_or():
        e = expr_and()
        while peek() in (("op", "+"), ("op", "|")):
            take()
            e = f"{e} | {expr_and()}"
        return e

    e = expr_or()
    if peek()[0] != "end":
        raise ValueError(f"liberty function {func!r}: trailing text")
    return e


@dataclass
class CellModel:
    name: str
    inputs: list
    outputs: list
    text: str
    state_regs: dict  # reg name -> the output port that shows it (flip-flops only)


def cell_model(cell):
    """The Verilog module of one liberty cell group: combinational outputs as continuous
    assignments, an `ff` group as a rising-edge register (with its clear/preset when
    the group has them)."""
    name = cell.args[0]
    inputs, outputs, assigns = [], [], []
    for pin in cell.sub("pin"):
        pname = pin.args[0]
        direction = pin.attrs.get("direction")
        if direction == "input":
            inputs.append(pname)
        elif direction == "output":
            outputs.append(pname)
            if "function" not in pin.attrs:
                raise ValueError(f"{name}: output {pname} without a function")
            assigns.append((pname, function_to_verilog(pin.attrs["function"])))
        else:
            raise ValueError(f"{name}: pin {pname} with direction {direction!r}")
    body = []
    state_regs = {}
    ffs = cell.sub("ff")
    if len(ffs) > 1 or cell.sub("latch") or cell.sub("statetable"):
        raise ValueError(f"{name}: only a single ff group is modelled")
    for ff in ffs:
        iq, iqn = ff.args
        clocked_on = function_to_verilog(ff.attrs["clocked_on"])
        next_state = function_to_verilog(ff.attrs["next_state"])
        if not re.fullmatch(r"[A-Za-z_]\w*", clocked_on):
            raise ValueError(f"{name}: clocked_on {clocked_on!r} is not a plain pin")
        body.append(f"  reg {iq};")
        body.append(f"  wire {iqn} = ~{iq};")
        events = [f"posedge {clocked_on}"]
        stmt = f"{iq} <= {next_state};"
        for attr, value in (("clear", "1'b0"), ("preset", "1'b1")):
            if attr in ff.attrs:
                cond = function_to_verilog(ff.attrs[attr])
                body.append(f"  wire {iq}_{attr} = {cond};")
                events.append(f"posedge {iq}_{attr}")
                stmt = f"if ({iq}_{attr}) {iq} <= {value}; else {stmt}"
        body.append(f"  always @({' or '.join(events)}) {stmt}")
        for pname, expr in assigns:
            if expr == iq:
                state_regs[iq] = pname
    ports = inputs + outputs
    lines = [f"module {name} ({', '.join(ports)});"]
    if inputs:
        lines.append(f"  input {', '.join(inputs)};")
    if outputs:
        lines.append(f"  output {', '.join(outputs)};")
    lines += body
    for pname, expr in assigns:
        lines.append(f"  assign {pname} = {expr};")
    lines.append("endmodule")
    return CellModel(name, inputs, outputs, "\n".join(lines) + "\n", state_regs)


def cell_models(library):
    """Every cell of the library by name."""
    return {cell.args[0]: cell_model(cell) for cell in library.sub("cell")}


def write_models(models, path, names=None):
    names = sorted(models) if names is None else sorted(names)
    text = "// Zero-delay models written from the liberty functions.\n"
    text += "".join(models[n].text for n in names)
    Path(path).write_text(text)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    models = cell_models(read_liberty(argv[1]))
    write_models(models, argv[2], argv[3:] or None)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
