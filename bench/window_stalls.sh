#!/usr/bin/env bash
# The window's thread while heavy calls run: the longest stall per operation, in the real window
# under a virtual display, with bridge reply times beside idle; every reply checked.
# Usage: bash bench/window_stalls.sh [pairs] [tracks] [operation,...]   (NUBO_BENCH_QUICK=1: one pair, smallest sizes)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
bench_build page nubo-e2e bench-tracks
export BENCH_DIR="$PWD/$BENCH_DIR"
operations=$(bench_value "${3:-}" "" get_all_tracks)
exec xvfb-run -a -s "-screen 0 1600x1200x24" node bench/window_stalls.mjs "$(bench_pairs "${1:-}" 7)" "$(bench_value "${2:-}" 100000 1000)" ${operations:+"$operations"}
