#!/usr/bin/env bash
# Walks the user's whole road through the real window (tests/e2e/road.test.mjs)
# and leaves a picture of every view it passes, light and dark, in build/screens/.
# Quick mode walks only the first step, into a folder of its own, and checks
# its pictures were written.
# Usage: bash bench/screens.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
screens=$PWD/build/screens
only=()
if bench_quick; then
  screens=$(mktemp -d)
  trap 'rm -rf "$screens"' EXIT
  only=(--test-name-pattern 'first-run wizard')
fi
# The road drives build/nubo-e2e, so it is the one to build.
if [[ ${NUBO_BENCH_BUILD_DIR:-} == build ]]; then
  bench_build screens nubo-e2e
else
  bash scripts/build.sh -DNUBO_WARNINGS_AS_ERRORS=ON >/dev/null
fi
rm -rf "$screens"
mkdir -p "$screens"
NUBO_SCREENS="$screens" xvfb-run -a -s "-screen 0 1600x1200x24" \
  node --test --test-concurrency=1 "${only[@]}" tests/e2e/road.test.mjs
pictures=$(find "$screens" -name '*.png' | wc -l)
echo "pictures: $pictures in $screens/"
if ((pictures == 0)); then echo "the road left no pictures" >&2; exit 1; fi
