#!/bin/sh
# Regenerates the Yosys netlists of this folder (made with Yosys 0.23): gate-level cells
# only, and the "module"/"cell" lines of `torder` as the order file. The other JSON files
# here are written by hand.
set -e
cd "$(dirname "$0")"
for name in logic; do
  yosys -q -p "read_verilog $name.v; synth -flatten -top $name; setundef -zero -undriven; opt_clean; write_json $name.json; tee -q -o $name.torder.log torder"
  grep -E '^ *(module|cell) ' $name.torder.log > $name.torder
  rm $name.torder.log
done
