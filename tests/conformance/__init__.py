"""Conformance suite: Yosys netlists simulated by tesvori against Icarus Verilog."""
