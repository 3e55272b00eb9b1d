#!/usr/bin/env bash
# setup.sh: installs what building and testing tesvori needs on a fresh machine (Debian
# packages through apt-get, Python packages from PyPI into .venv) and builds the module.
# Safe to run again: it installs only what is missing. TESVORI_PYTHON: the interpreter
# (default python3).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

PY=${TESVORI_PYTHON:-python3}
# shellcheck disable=SC2046 # one package name a word
install_debs g++ cmake ninja-build ccache libgtest-dev clang yosys iverilog $(python_debs "$PY")
# shellcheck disable=SC2046
install_debs $(clang_rt_deb)
python_env "$PY" .venv test
