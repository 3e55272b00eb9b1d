#!/bin/sh
# Writes the netlists of the datapath fixtures (Yosys 0.23) and their topological orders:
#   word_datapath.json        word-level, `proc; opt` (WordNetlist test)
#   word_datapath_gates.json  the same design synthesized to the supported gate cells
#   alu_datapath.json         a 32-bit ALU and multiplier, word-level (bench_word)
# Attributes are dropped and the JSON written compactly to keep the files small.
set -e
cd "$(dirname "$0")"
gates='hierarchy -top word_datapath; proc; flatten; async2sync; synth -flatten -top word_datapath;
  dfflegalize -cell $_DFF_P_ 01 -cell $_SDFF_PP0_ 01; setundef -zero -undriven; opt_clean'
yosys -q -p "read_verilog word_datapath.v; hierarchy -top word_datapath; proc; opt; write_json word_datapath.json"
yosys -q -p "read_verilog word_datapath.v; $gates; write_json word_datapath_gates.json"
yosys -q -p "read_verilog alu_datapath.v; hierarchy -top alu_datapath; proc; opt; write_json alu_datapath.json"
for n in word_datapath word_datapath_gates alu_datapath; do
  yosys -p "read_json $n.json; torder" | sed -n '/Executing TORDER/,$p' | grep -E '^ *(module|cell) ' > ${n}_torder.txt
  python3 - "$n.json" <<'PY'
import json, sys
path = sys.argv[1]
with open(path) as f:
    d = json.load(f)
for m in d["modules"].values():
    for c in m["cells"].values():
        c["attributes"] = {}
    for n in m["netnames"].values():
        n["attributes"] = {}
with open(path, "w") as f:
    json.dump(d, f, separators=(",", ":"))
PY
done
