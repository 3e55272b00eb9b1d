#!/bin/sh
# Regenerates the netlists and topological orders of this directory (Yosys 0.23).
set -e
cd "$(dirname "$0")"
for design in hier collide; do
  yosys -q -p "read_verilog $design.v; hierarchy -top top; proc; flatten; opt; write_json $design.json; tee -q -o $design.torder torder"
done
