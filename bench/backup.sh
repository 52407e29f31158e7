#!/usr/bin/env bash
# A manual backup of a generated ~200 MB library beside sqlite3's ".backup", in
# pairs of alternating order, wall and CPU time; every copy is checked (integrity
# and row counts). Usage: bash bench/backup.sh [MB] [pairs]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
bench_build backup bench-backup
exec "$BENCH_DIR/bench-backup" "$(bench_value "${1:-}" 200 8)" "$(bench_pairs "${2:-}" 7)"
