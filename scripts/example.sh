#!/usr/bin/env bash
# example.sh: installs what the example needs (a C++ compiler, CMake, the Python headers,
# the module and numpy, into .venv) and runs the example design.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

PY=${TESVORI_PYTHON:-python3}
# shellcheck disable=SC2046 # one package name a word
install_debs g++ cmake ninja-build $(python_debs "$PY")
python_env "$PY" .venv
.venv/bin/python examples/run_example.py
