#!/usr/bin/env bash
# Every benchmark script in quick mode (one pair at its smallest size, every
# reply still checked), side by side, built in the test build: a change to the
# commands or the page cannot leave a benchmark broken unseen. The figures of
# these runs mean nothing; only whether each script still runs to its end.
# Usage: bash tests/bench_quick.sh [script...]   (every bench/*.sh by default)
# Each script's output is kept in build/test-logs/bench/NAME.log and printed
# whole when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# A script that does not honour quick mode runs at full size, and is stopped.
limit_s=${NUBO_BENCH_QUICK_LIMIT_S:-420}
logs=build/test-logs/bench
mkdir -p "$logs"
export NUBO_BENCH_QUICK=1 NUBO_BENCH_BUILD_DIR=build

scripts=("$@")
if ((${#scripts[@]} == 0)); then
  for script in bench/*.sh; do
    [[ $script == bench/lib.sh ]] || scripts+=("$script")
  done
fi

# Their programs in one build, at once, so the scripts' own builds find
# nothing left to do instead of taking turns.
started=$SECONDS
mapfile -t programs < <(ninja -C build -t targets all | grep -o '^bench-[a-z-]*' | sort -u)
nice -n 10 cmake --build build --target "${programs[@]}" >/dev/null
echo "bench programs built in $((SECONDS - started)) s: ${programs[*]}"

declare -A pids=()
for script in "${scripts[@]}"; do
  name=$(basename "$script" .sh)
  # Lower priority, so the tests that wait on a clock beside these are not starved.
  timeout --kill-after=10 "$limit_s" nice -n 5 bash "$script" >"$logs/$name.log" 2>&1 &
  pids[$name]=$!
done

# Each as it ends, with its time.
failed=()
ran=0
while ((${#pids[@]} > 0)); do
  status=0
  wait -n -p ended "${pids[@]}" || status=$?
  for name in "${!pids[@]}"; do
    [[ ${pids[$name]} == "$ended" ]] || continue
    unset "pids[$name]"
    took=$((SECONDS - started))
    if ((status == 0)); then
      echo "bench $name: ran in quick mode, ended after ${took} s"
      ran=$((ran + 1))
      continue
    fi
    failed+=("$name")
    echo
    if ((status == 124 || status == 137)); then
      echo "######## bench $name: still running after ${limit_s} s; does it honour NUBO_BENCH_QUICK=1?"
    else
      echo "######## bench $name: FAILED with status $status after ${took} s"
    fi
    cat "$logs/$name.log"
  done
done
if ((${#failed[@]})); then
  echo "benchmarks that no longer run: ${failed[*]}"
  exit 1
fi
echo "every benchmark ran in quick mode: $ran scripts in $((SECONDS - started)) s"
