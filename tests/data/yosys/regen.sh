#!/bin/sh
# Rewrites the JSON netlists of this folder from their Verilog with Yosys (made with
# Yosys 0.23). Run from anywhere: sh tests/data/yosys/regen.sh
#   NAME_word.json  word-level cells:       proc; opt
#   NAME_gate.json  Yosys gate cells:       synth -flatten
#   pipeline_flat.json  hierarchy flattened, word-level: proc; flatten; opt
#   pipeline_hier.json  hierarchy kept (three modules): proc; opt
#   pipeline_gate.json  flattened to Yosys gate cells:  synth -flatten
set -e
cd "$(dirname "$0")"
for name in counter alu; do
  yosys -q -p "read_verilog $name.v; hierarchy -top $name; proc; opt; write_json ${name}_word.json"
  yosys -q -p "read_verilog $name.v; synth -flatten -top $name; write_json ${name}_gate.json"
done
yosys -q -p "read_verilog pipeline.v; hierarchy -top pipeline; proc; flatten; opt; write_json pipeline_flat.json"
yosys -q -p "read_verilog pipeline.v; hierarchy -top pipeline; proc; opt; write_json pipeline_hier.json"
yosys -q -p "read_verilog pipeline.v; synth -flatten -top pipeline; write_json pipeline_gate.json"
