#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests by stage:
#   unit        the back end's unit tests
#   sanitizers  the same under AddressSanitizer + UBSan
#   page        the page's tests
#   e2e         the end-to-end tests against the real window under Xvfb,
#               files side by side, each on a display and home of its own
#   bench       every benchmark script in quick mode (one pair, smallest
#               size, replies checked), side by side, beside the other tests
# Usage: bash scripts/test.sh [stage...]   (every stage by default). Stages
# that do not wait on each other run at once: the sanitizer build and its
# tests, the page tests, and the build followed by the unit and end-to-end
# tests. Each stage's output is kept apart and printed whole when it ends;
# every failed stage is named at the end. Compiler warnings fail the test build.
# The compilers run at a lower priority, so the tests that wait on a clock
# (the page's and the window's) are not starved by the builds beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

all_stages=(unit sanitizers page e2e bench)
stages=("$@")
if ((${#stages[@]} == 0)); then stages=("${all_stages[@]}"); fi
for stage in "${stages[@]}"; do
  if [[ " ${all_stages[*]} " != *" $stage "* ]]; then
    echo "unknown stage '$stage'; the stages are: ${all_stages[*]}" >&2
    exit 2
  fi
done
wants() { [[ " ${stages[*]} " == *" $1 "* ]]; }

# Installs and npm ci once, before anything runs at once.
bash scripts/build.sh --prepare-only

logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"

build_and_test() {
  echo "== build"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUBO_WARNINGS_AS_ERRORS=ON
  nice -n 10 cmake --build build
  local failed=0 bench_pid=
  if wants bench; then
    bash tests/bench_quick.sh >"$logs/bench.log" 2>&1 &
    bench_pid=$!
  fi
  if wants unit; then
    echo "== back end unit tests"
    ctest --test-dir build --output-on-failure -j "$jobs" || failed=1
  fi
  if wants e2e; then
    echo "== end-to-end tests"
    node tests/e2e/run_all.mjs || failed=1
  fi
  if [[ -n $bench_pid ]]; then
    echo "== benchmarks in quick mode"
    wait "$bench_pid" || failed=1
    cat "$logs/bench.log"
  fi
  return "$failed"
}

sanitizers() {
  echo "== back end unit tests under sanitizers"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DNUBO_SANITIZE=ON \
    -DNUBO_BUILD_HOST=OFF -DNUBO_WARNINGS_AS_ERRORS=ON
  nice -n 10 cmake --build build-asan --target nubo_tests nubo_page_tests
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

page() {
  echo "== page tests"
  npm --prefix ui test
}

# Each job runs in the background with its output in a log of its own.
declare -A pids=()
start() {
  local name=$1
  ( set -euo pipefail; "$name" ) >"$logs/$name.log" 2>&1 &
  pids[$name]=$!
  echo "started $name (log: $logs/$name.log)"
}
if wants unit || wants e2e || wants bench; then start build_and_test; fi
if wants sanitizers; then start sanitizers; fi
if wants page; then start page; fi

# Prints each log whole as its job ends, in the order they end.
failed=()
started=$SECONDS
while ((${#pids[@]} > 0)); do
  status=0
  wait -n -p ended "${pids[@]}" || status=$?
  for name in "${!pids[@]}"; do
    [[ ${pids[$name]} == "$ended" ]] || continue
    unset "pids[$name]"
    echo
    echo "######## $name: $( ((status == 0)) && echo passed || echo FAILED) after $((SECONDS - started)) s"
    cat "$logs/$name.log"
    ((status == 0)) || failed+=("$name")
  done
done

echo
if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]} (logs in $logs/)"
  exit 1
fi
echo "every stage passed"
