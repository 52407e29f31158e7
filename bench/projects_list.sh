#!/usr/bin/env bash
# The projects list on a generated library in the real window, pairs in turn
# under a virtual display. Usage: bash bench/projects_list.sh [projects] [pairs]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
bench_build page nubo-e2e bench-tracks
export BENCH_DIR="$PWD/$BENCH_DIR"
exec xvfb-run -a -s "-screen 0 1600x1200x24" node bench/projects_list.mjs "$(bench_value "${1:-}" 10000 5000)" "$(bench_pairs "${2:-}" 9)"
