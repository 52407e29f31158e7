#!/usr/bin/env bash
# Builds benchmark targets into build/, configuring it as scripts/build.sh
# does when it is missing. Every benchmark script starts with this.
# Usage: bash bench/build_target.sh <target>...
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build --target "$@" >/dev/null
