#!/usr/bin/env bash
# The dashboard on 10,000 generated projects beside the same dashboard on 5, in the real
# window (bench/dashboard.mjs says what is timed).
# Usage: bash bench/dashboard.sh [projects] [pairs]   (builds into build/bench/page)
# NUBO_BENCH_QUICK=1: one pair of each at 1,000 projects, every visit's rows still checked.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
bench_build page nubo-e2e bench-tracks
export BENCH_DIR="$PWD/$BENCH_DIR"
exec xvfb-run -a -s "-screen 0 1600x1200x24" node bench/dashboard.mjs "${1:-10000}" "${2:-9}"
