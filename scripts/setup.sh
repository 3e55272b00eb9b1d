#!/usr/bin/env bash
# setup.sh: installs what building and testing tesvori needs on a fresh machine (Debian
# packages through apt-get, Python packages from PyPI into .venv) and builds the module.
# Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

need_debs=()
for pkg in g++ libgtest-dev clang libclang-rt-14-dev yosys iverilog verilator; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need_debs+=("$pkg")
done
if [ ${#need_debs[@]} -gt 0 ]; then
  echo "== apt-get install ${need_debs[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need_debs[@]}" >/dev/null
fi

# pip repeats a warning per package about index locations this machine does not have.
quiet_pip() { "$@" 2> >(grep -v '^WARNING: Location' >&2); }

# The default interpreter's environment, used by the example and the benchmarks.
PY=${TESVORI_PYTHON:-python3}
if [ ! -x .venv/bin/python ]; then
  "$PY" -m venv .venv
fi
quiet_pip .venv/bin/python -m pip install -q --upgrade pip
quiet_pip .venv/bin/python -m pip install -q cmake ninja scikit-build-core numpy networkx pytest hypothesis
quiet_pip .venv/bin/python -m pip install -q --no-build-isolation .
