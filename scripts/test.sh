#!/usr/bin/env bash
# test.sh: sets everything up and runs every test: the core's unit tests (plain and under
# AddressSanitizer/UndefinedBehaviorSanitizer), a bounded fuzz run of the reader, the
# typing stub against the module as users get it, the Python tests on every CPython 3.11+
# found on the machine and the conformance suite, against test builds of the module. A
# failed suite does not stop the others; the run ends with a summary of every suite and
# fails when one did.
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

mkdir -p build/logs
records=build/logs/summary.tsv
: >"$records"

# Runs one suite in the foreground, its output shown and kept; a failure is recorded and
# the run goes on.
phase() {  # name, command...
  local name=$1 log status
  shift
  log=build/logs/$(wc -l <"$records").log
  echo "== $name"
  set +e
  (set -e; "$@") 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  printf '%s\t%s\t%s\n' "$name" "$status" "$log" >>"$records"
}

tables() {
  python3 tools/gen_std_cells.py --check
  echo "std_cell_table.inc: up to date"  # the script itself says nothing then
  python3 tools/gate_truth_tables.py --check
  python3 tools/asap7_truth_tables.py --check
}
phase "generated tables are up to date" tables

core_tests() {
  echo "-- building build/ci"
  cmake -S . -B build/ci -G Ninja -DTESVORI_TESTS=ON -DTESVORI_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/ci -j "$jobs"
  ctest --test-dir build/ci -j "$jobs" --output-on-failure
}
phase "core unit tests" core_tests

word_cases() {
  [ -x build/ci/tesvori_core_tests ] || { echo "build/ci/tesvori_core_tests was not built" >&2; return 1; }
  python3 tools/word_cells_diff/gen_cases.py --seed 2 --count 20000 --out build/ci/word_cases.txt
  TESVORI_WORD_CASES=build/ci/word_cases.txt build/ci/tesvori_core_tests --gtest_filter='WordCases*'
}
phase "word-level cells against Yosys's own cell models (a second, larger case set)" word_cases

core_tests_sanitized() {
  echo "-- building build/ci-asan"
  cmake -S . -B build/ci-asan -G Ninja -DTESVORI_TESTS=ON -DTESVORI_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$TESVORI_SANITIZED_FLAGS" >/dev/null
  cmake --build build/ci-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/ci-asan -j "$jobs" --output-on-failure
}
phase "core unit tests under ASan and UBSan" core_tests_sanitized

fuzzing() {
  echo "-- building build/ci-fuzz"
  CXX=clang++ cmake -S . -B build/ci-fuzz -G Ninja -DTESVORI_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/ci-fuzz -j "$jobs"
  # The targets run side by side: each is one process, and their time is fixed.
  local names=() pids=() works=() target name corpus work status=0 i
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
  echo "-- ${#names[@]} targets, ${TESVORI_FUZZ_SECONDS:-45} s each, side by side"
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then echo "-- ${names[$i]}: passed"; else echo "-- ${names[$i]}: FAILED"; status=1; fi
    tail -n 3 "build/ci-fuzz/${names[$i]}.log"
    rm -rf "${works[$i]}"
  done
  return "$status"
}
phase "fuzzing" fuzzing

# The module as users get it (.venv, from setup.sh): its stub, and that it reads no test
# setting.
stubtest() {
  cd "$(mktemp -d)"
  "$root/.venv/bin/python" -m mypy.stubtest tesvori --allowlist "$root/tests/python/stubtest_allowlist.txt"
}
phase "typing stub against the installed module (outside the source tree)" stubtest
shipped_module() {
  cd tests/python && "$root/.venv/bin/python" -m pytest -q -rs -p no:cacheprovider -m shipped_module \
    --basetemp="$root/build/shipped-tmp"
}
phase "the module as users get it reads no test setting" shipped_module

# The test builds of the module, one per interpreter, made one after another with every
# core before the suites that use them run side by side.
pythons=()
for v in "$(pyenv root 2>/dev/null || echo /nonexistent)"/versions/3.*; do
  [ -x "$v/bin/python3" ] || continue
  minor=$("$v/bin/python3" -c 'import sys; print(sys.version_info[1])')
  [ "$minor" -ge 11 ] && pythons+=("$v/bin/python3")
done
[ ${#pythons[@]} -gt 0 ] || pythons=(python3)
versions=()
for py in "${pythons[@]}"; do
  ver=$("$py" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  versions+=("$ver")
  phase "test build of the module for CPython $ver" python_env "$py" "build/venv-$ver" test --test-hooks
done

# The suites below are each one process, mostly on one core, so they run side by side:
# each into its own log, printed in order once all have ended. Each has a folder of
# its own for its temporary files.
suite_names=() suite_pids=() suite_logs=()
suite() {
  local name=$1 log
  shift
  log=build/logs/$(( $(wc -l <"$records") + ${#suite_names[@]} )).log
  echo "== started: $name (log: $log)"
  ("$@") >"$log" 2>&1 &
  suite_names+=("$name") suite_pids+=($!) suite_logs+=("$log")
}

python_suite() {  # venv
  cd tests/python && "$root/$1/bin/python" -m pytest -q -rs -p no:cacheprovider -m "not shipped_module" \
    --basetemp="$root/$1-tmp"
}

for ver in "${versions[@]}"; do
  suite "Python tests, CPython $ver" python_suite "build/venv-$ver"
done
suite "conformance: Yosys netlists against Icarus Verilog, picorv32 golden runs, mutated netlists" \
  "build/venv-${versions[0]}/bin/python" -m pytest -q -rs -p no:cacheprovider --basetemp="$root/build/conformance-tmp" \
  tests/conformance
suite "Python tests and mutated netlists under ASan and UBSan" bash scripts/test_python_sanitized.sh

for i in "${!suite_pids[@]}"; do
  status=0
  wait "${suite_pids[$i]}" || status=$?
  echo "== ${suite_names[$i]} ($([ "$status" -eq 0 ] && echo passed || echo FAILED))"
  cat "${suite_logs[$i]}"
  printf '%s\t%s\t%s\n' "${suite_names[$i]}" "$status" "${suite_logs[$i]}" >>"$records"
done

python3 scripts/test_summary.py "$records"
