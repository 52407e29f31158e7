#!/usr/bin/env bash
# Walks the user's whole road through the real window (tests/e2e/road.test.mjs)
# and leaves a picture of every view it passes, light and dark, in build/screens/.
# Usage: bash bench/screens.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh -DNUBO_WARNINGS_AS_ERRORS=ON >/dev/null
rm -rf build/screens
mkdir -p build/screens
NUBO_SCREENS="$PWD/build/screens" xvfb-run -a -s "-screen 0 1600x1200x24" \
  node --test --test-concurrency=1 tests/e2e/road.test.mjs
echo "pictures: $(ls build/screens | wc -l) in build/screens/"
