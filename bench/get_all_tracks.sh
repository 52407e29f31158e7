#!/usr/bin/env bash
# get_all_tracks on a generated library of 100,000 tracks beside `sqlite3 -json`
# running the same SELECT on the same file with its output going straight to a
# file, in pairs of alternating order (rows checked equal value by value), and
# the peak memory of one call beside the reply's size.
# Usage: bash bench/get_all_tracks.sh [track count] [pairs]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
bench_build tracks bench-tracks
exec "$BENCH_DIR/bench-tracks" "$(bench_value "${1:-}" 100000 1000)" "$(bench_pairs "${2:-}" 7)"
