#!/usr/bin/env bash
# test.sh: sets everything up and runs every test: the core's unit tests (plain and under
# AddressSanitizer/UndefinedBehaviorSanitizer), a bounded fuzz run of the reader, the
# Python tests on every CPython 3.11+ found on the machine, the typing stub against the
# module, and the conformance suite.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

# The core's objects come out the same in the unit-test build and in the module build of
# every Python version: compiled once, kept in the build tree. ccache tells compilers by
# the name they are called by, so every build names the same one.
export CCACHE_DIR="$root/build/ccache" CMAKE_CXX_COMPILER_LAUNCHER=ccache CXX=${CXX:-g++}
# The sanitized builds (core tests here, the module in test_python_sanitized.sh) share
# their flags, assertions on, and ccache ignores the build folder they are compiled in.
export CCACHE_NOHASHDIR=1 TESVORI_SANITIZED_FLAGS="-O1 -g"

bash scripts/setup.sh
source scripts/lib.sh
export PATH="$root/.venv/bin:$PATH"

echo "== generated tables are up to date"
python3 tools/gen_std_cells.py --check
python3 tools/gate_truth_tables.py --check
python3 tools/asap7_truth_tables.py --check

echo "== core unit tests"
cmake -S . -B build/ci -G Ninja -DTESVORI_TESTS=ON -DTESVORI_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/ci -j "$jobs"
ctest --test-dir build/ci -j "$jobs" --output-on-failure

echo "== word-level cells against Yosys's own cell models (a second, larger case set)"
python3 tools/word_cells_diff/gen_cases.py --seed 2 --count 20000 --out build/ci/word_cases.txt
TESVORI_WORD_CASES=build/ci/word_cases.txt build/ci/tesvori_core_tests --gtest_filter='WordCases*'

echo "== core unit tests under ASan and UBSan"
cmake -S . -B build/ci-asan -G Ninja -DTESVORI_TESTS=ON -DTESVORI_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$TESVORI_SANITIZED_FLAGS" >/dev/null
cmake --build build/ci-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/ci-asan -j "$jobs" --output-on-failure

echo "== fuzzing"
CXX=clang++ cmake -S . -B build/ci-fuzz -G Ninja -DTESVORI_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/ci-fuzz -j "$jobs"
# The targets run side by side: each is one process, and their time is fixed.
names=() pids=() works=()
for target in build/ci-fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=tests/fuzz/corpus/${name#fuzz_}
  [ -d "$corpus" ] || corpus=tests/fuzz/corpus/parse_netlist
  work=$(mktemp -d)
  cp -r "$corpus"/. "$work"/
  "$target" -max_total_time="${TESVORI_FUZZ_SECONDS:-45}" -print_final_stats=0 "$work" \
    >"build/ci-fuzz/$name.log" 2>&1 &
  names+=("$name") pids+=($!) works+=("$work")
done
fuzz_status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || fuzz_status=1
  echo "-- ${names[$i]}"
  tail -n 3 "build/ci-fuzz/${names[$i]}.log"
  rm -rf "${works[$i]}"
done
[ "$fuzz_status" -eq 0 ]

echo "== typing stub against the installed module (outside the source tree)"
(cd "$(mktemp -d)" && "$root/.venv/bin/python" -m mypy.stubtest tesvori \
  --allowlist "$root/tests/python/stubtest_allowlist.txt")

# The suites below are each one process, mostly on one core, so they run side by side:
# each into its own log, printed in order once all have ended. Each has a folder of
# its own for its temporary files.
suite_names=() suite_pids=() suite_logs=()
suite() {
  local name=$1 log=build/suite-${#suite_names[@]}.log
  shift
  ("$@") >"$log" 2>&1 &
  suite_names+=("$name") suite_pids+=($!) suite_logs+=("$log")
}

python_suite() {  # interpreter, venv
  python_env "$1" "$2" test
  (cd tests/python && "$root/$2/bin/python" -m pytest -q -rs -p no:cacheprovider --basetemp="$root/$2-tmp")
}

pythons=()
for v in "$(pyenv root 2>/dev/null || echo /nonexistent)"/versions/3.*; do
  [ -x "$v/bin/python3" ] || continue
  minor=$("$v/bin/python3" -c 'import sys; print(sys.version_info[1])')
  [ "$minor" -ge 11 ] && pythons+=("$v/bin/python3")
done
[ ${#pythons[@]} -gt 0 ] || pythons=(python3)
for py in "${pythons[@]}"; do
  ver=$("$py" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  suite "Python tests, CPython $ver" python_suite "$py" "build/venv-$ver"
done
suite "conformance: Yosys netlists against Icarus Verilog, picorv32 golden runs, mutated netlists" \
  .venv/bin/python -m pytest -q -rs -p no:cacheprovider --basetemp="$root/build/conformance-tmp" tests/conformance
suite "Python tests and mutated netlists under ASan and UBSan" bash scripts/test_python_sanitized.sh

suite_status=0
for i in "${!suite_pids[@]}"; do
  result=passed
  wait "${suite_pids[$i]}" || { result=FAILED; suite_status=1; }
  echo "== ${suite_names[$i]} ($result)"
  cat "${suite_logs[$i]}"
done
[ "$suite_status" -eq 0 ]
