#!/usr/bin/env bash
# Installs what is missing, then builds the page and the program into build/.
# Extra arguments go to CMake's configure step; --prepare-only stops after
# the installs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# npm ci only when the lock changed since the last install.
if [[ ! -f ui/node_modules/.package-lock.json || ui/package-lock.json -nt ui/node_modules/.package-lock.json ]]; then
  npm --prefix ui ci --no-audit --no-fund
fi
if [[ "${1:-}" == --prepare-only ]]; then exit 0; fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build
