#!/bin/sh
# Regenerates counter.json and counter.torder from counter.v (made with Yosys 0.23).
# The flow maps to Yosys's gate cells and legalises the flip-flops to the two kinds that
# tesvori simulates ($_DFF_P_ and $_SDFF_PP0_); `torder` prints the cells of each module
# in topological order, and its "module"/"cell" lines are the order file.
set -e
cd "$(dirname "$0")"
yosys -q -p "read_verilog counter.v; synth -flatten -top counter; dfflegalize -cell \$_DFF_P_ 01 -cell \$_SDFF_PP0_ 01; setundef -zero -undriven; opt_clean; write_json counter.json; tee -q -o counter.torder.log torder"
grep -E '^ *(module|cell) ' counter.torder.log > counter.torder
rm counter.torder.log
