#!/usr/bin/env bash
# test_python_sanitized.sh: the Python tests and the conformance suite's mutated
# netlists against a build of the module with AddressSanitizer and
# UndefinedBehaviorSanitizer, so that the reference counting and placement construction
# of the Python layer are checked by the sanitizers rather than by heuristics.
# The interpreter itself is not instrumented: the sanitizer runtimes are preloaded and
# Python's own allocator is switched off so that ASan sees every block.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${TESVORI_JOBS:-$(nproc)}
py=${TESVORI_PYTHON:-python3}

source scripts/lib.sh
venv=build/venv-sanitized
[ -x "$venv/bin/python" ] || "$py" -m venv "$venv"
mapfile -t requirements < <("$venv/bin/python" scripts/requirements.py test)
echo "-- $venv: installing ${requirements[*]}"
quiet_pip "$venv/bin/python" -m pip install -q "${requirements[@]}"
# --config-settings, not -C, which pip knows only since 23.1.
echo "-- $venv: building and installing the module under ASan and UBSan, with its test hooks (minutes)"
CMAKE_BUILD_PARALLEL_LEVEL=$jobs quiet_pip "$venv/bin/python" -m pip install -q --no-build-isolation \
  --config-settings=build-dir=build/sanitized-{wheel_tag} --config-settings=cmake.build-type=RelWithDebInfo \
  "--config-settings=cmake.define.CMAKE_CXX_FLAGS_RELWITHDEBINFO=${TESVORI_SANITIZED_FLAGS:--O1 -g}" \
  --config-settings=cmake.define.TESVORI_SANITIZE=ON --config-settings=cmake.define.TESVORI_TEST_HOOKS=ON .

runtimes="$(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libubsan.so)"
for lib in $runtimes; do
  [ -f "$lib" ] || { echo "sanitizer runtime $lib not found" >&2; exit 1; }
done
# CPython frees not everything at exit, so leak reports would be noise; huge requests
# must fail as MemoryError, as they do without the sanitizer.
export LD_PRELOAD="$runtimes"
export PYTHONMALLOC=malloc
# The RSS limit stands in for the address-space limits that the tests' child processes
# cannot set under ASan (TESVORI_SANITIZED tells them).
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:abort_on_error=1:hard_rss_limit_mb=4096
export TESVORI_SANITIZED=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A limit on the address space cannot be combined with ASan's shadow memory, and ASan's
# runtime does not survive a thread ended by pthread_exit at interpreter exit.
deselect=(-m "not address_space_limit and not forced_unwind and not shipped_module")

echo "-- Python tests under ASan and UBSan"
(cd tests/python && "$root/$venv/bin/python" -m pytest -q -rs -p no:cacheprovider --basetemp="$root/build/sanitized-tmp" "${deselect[@]}")
echo "-- mutated netlists under ASan and UBSan"
"$venv/bin/python" -m pytest -q -rs -p no:cacheprovider --basetemp="$root/build/sanitized-tmp" "${deselect[@]}" tests/conformance/test_mutants.py
