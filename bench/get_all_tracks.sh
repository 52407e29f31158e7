#!/usr/bin/env bash
# get_all_tracks on a generated library of 100,000 tracks beside the sqlite3
# shell running the same SELECT on the same file (median of 5 each).
# Exits non-zero when the ratio is 3 or more. Usage: bash bench/get_all_tracks.sh [track count]
set -euo pipefail
cd "$(dirname "$0")/.."
bash bench/build_target.sh bench-tracks
exec build/bench-tracks "$@"
