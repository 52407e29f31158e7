#!/usr/bin/env bash
# The library view on a generated library in the real window, A B A B pairs
# under a virtual display. Usage: bash bench/library_view.sh [tracks] [pairs]
# (BENCH_VISITS sets how many visits measure the first keystroke and the memory, 4 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
bench_build page nubo-e2e bench-tracks
export BENCH_DIR="$PWD/$BENCH_DIR"
exec xvfb-run -a -s "-screen 0 1600x1200x24" node bench/library_view.mjs "$(bench_value "${1:-}" 10000 100)" "$(bench_pairs "${2:-}" 9)"
