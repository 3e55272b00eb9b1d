"""Simulates the counter of counter.v: reset, then clock cycles with the enable on and
off, printing the outputs after every cycle and the toggle counts per module scope.

`bash scripts/example.sh` sets up `.venv` and runs it; after that (or after
`bash scripts/setup.sh`), run it again from the repository root with
    .venv/bin/python examples/run_example.py
"""

from pathlib import Path

import numpy as np

import tesvori

HERE = Path(__file__).resolve().parent


def main():
    config = {
        "clk": tesvori.PortConfig(clock=True, polarity=1),
        "rst": tesvori.PortConfig(reset=True, polarity=1),
        # The count as 8 one-bit booleans instead of one integer, least significant first.
        "gray": tesvori.PortConfig(shape=(1, 8), dtype=np.bool_),
    }
    design = tesvori.HardwareDesign(HERE / "counter.json", HERE / "counter.torder", config)
    ports = design.ports

    ports.en = 1
    design.eval_reset_clocked(2)  # two clock cycles with the reset held
    print(f"after reset: count={int(ports.count[0])}")

    print("cycle  en  count  gray bits (lsb first)  at_max")
    enable = [1] * 6 + [0] * 3 + [1] * 3
    for cycle, en in enumerate(enable, start=1):
        ports.en = en
        design.eval_clocked(1)
        bits = "".join(str(int(b)) for b in ports.gray)
        print(f"{cycle:5}  {en:2}  {int(ports.count[0]):5}  {bits:>21}  {int(ports.at_max[0]):6}")

    # Run on to the wrap-around and show the flag on the way.
    ports.en = 1
    design.eval_clocked(255 - int(ports.count[0]))
    print(f"count={int(ports.count[0])} at_max={int(ports.at_max[0])}")
    design.eval_clocked(1)
    print(f"count={int(ports.count[0])} at_max={int(ports.at_max[0])}")

    print("toggles per scope (rising + falling, summed over the scope's signals):")
    for scope, count in sorted(design.toggle_count(by_net=False).items()):
        print(f"  {scope or '<top>':8} {count}")
    print("toggles of the named signals of the top level:")
    top = design.toggle_count("total")[""]
    for name in ("clk", "rst", "en", "count", "gray", "at_max"):
        print(f"  {name:8} {top[name]}")


if __name__ == "__main__":
    main()
