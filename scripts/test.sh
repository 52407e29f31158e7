#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests by stage:
#   unit        the back end's unit tests
#   sanitizers  the same under AddressSanitizer + UBSan
#   page        the page's tests
#   e2e         the end-to-end tests against the real window under Xvfb
# Usage: bash scripts/test.sh [stage...]   (every stage by default; stages run
# in the order above). Compiler warnings fail the test build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

all_stages=(unit sanitizers page e2e)
stages=("$@")
if ((${#stages[@]} == 0)); then stages=("${all_stages[@]}"); fi
for stage in "${stages[@]}"; do
  if [[ " ${all_stages[*]} " != *" $stage "* ]]; then
    echo "unknown stage '$stage'; the stages are: ${all_stages[*]}" >&2
    exit 2
  fi
done
wants() { [[ " ${stages[*]} " == *" $1 "* ]]; }

if wants unit || wants sanitizers || wants e2e; then
  bash scripts/build.sh -DNUBO_WARNINGS_AS_ERRORS=ON
else
  bash scripts/build.sh --prepare-only
fi

if wants unit; then
  echo "== back end unit tests"
  ctest --test-dir build --output-on-failure -j "$jobs"
fi

if wants sanitizers; then
  echo "== back end unit tests under sanitizers"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DNUBO_SANITIZE=ON \
    -DNUBO_BUILD_HOST=OFF -DNUBO_WARNINGS_AS_ERRORS=ON
  cmake --build build-asan --target nubo_tests nubo_page_tests
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi

if wants page; then
  echo "== page tests"
  npm --prefix ui test
fi

if wants e2e; then
  echo "== end-to-end tests"
  xvfb-run -a -s "-screen 0 1600x1200x24" node --test --test-concurrency=1 tests/e2e/*.test.mjs
fi
