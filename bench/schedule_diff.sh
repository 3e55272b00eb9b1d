#!/usr/bin/env bash
# schedule_diff.sh: the differential test of every schedule against the full pass
# (tests/core/schedule_diff_test.cpp) with many more random cases than ctest runs.
#
#   bench/schedule_diff.sh [CASES [FIRST_SEED]]     (default 20000 cases from seed 1)
#
# Builds the core tests in build/schedule-diff (Release) and splits the seeds over the
# machine's cores.
set -euo pipefail
cd "$(dirname "$0")/.."
cases=${1:-20000}
first=${2:-1}
jobs=$(nproc)
cmake -S . -B build/schedule-diff -G Ninja -DTESVORI_TESTS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/schedule-diff -j "$jobs" --target tesvori_core_tests >/dev/null
per=$(( (cases + jobs - 1) / jobs ))
pids=()
for ((k = 0; k < jobs; ++k)); do
  seed=$(( first + k * per ))
  n=$(( cases - k * per < per ? cases - k * per : per ))
  [ "$n" -gt 0 ] || break
  TESVORI_SCHEDULE_DIFF_CASES=$n TESVORI_SCHEDULE_DIFF_SEED=$seed \
    build/schedule-diff/tesvori_core_tests --gtest_filter='ScheduleDiff.*' --gtest_brief=1 \
    > "build/schedule-diff/part$k.log" 2>&1 &
  pids+=($!)
done
status=0
for k in "${!pids[@]}"; do
  if ! wait "${pids[$k]}"; then
    status=1
    echo "-- seeds from $(( first + k * per )):"
    grep -E 'seed|Failure|FAILED' "build/schedule-diff/part$k.log" | head -20
  fi
done
[ "$status" -eq 0 ] && echo "$cases cases from seed $first: the schedules agree"
exit "$status"
