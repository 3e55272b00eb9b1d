#!/usr/bin/env bash
# example.sh: sets everything up (as scripts/setup.sh does) and runs the example design.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
.venv/bin/python examples/run_example.py
