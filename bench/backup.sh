#!/usr/bin/env bash
# A manual backup of a generated ~200 MB library beside sqlite3's ".backup",
# median of 3 each. Optional argument: the library size in MB.
set -euo pipefail
cd "$(dirname "$0")/.."
bash bench/build_target.sh bench-backup
build/bench-backup "${1:-200}"
