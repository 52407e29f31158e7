#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the back end's unit
# tests (also under AddressSanitizer + UBSan), the page's tests, and the
# end-to-end tests against the real window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/build.sh

echo "== back end unit tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== back end unit tests under sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DNUBO_SANITIZE=ON -DNUBO_BUILD_HOST=OFF
cmake --build build-asan --target nubo_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== page tests"
npm --prefix ui test

echo "== end-to-end tests"
xvfb-run -a -s "-screen 0 1600x1200x24" node --test --test-concurrency=1 tests/e2e/*.test.mjs
