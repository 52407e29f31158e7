#!/usr/bin/env bash
# Short commands (get_projects, get_app_settings, load_config, plugin:fs|exists)
# timed while each long command runs (add_project_file and create_track of a
# sparse master, restore_from_backup, a backup, get_all_tracks, a file copy),
# beside the same command idle, in pairs of alternating order, every reply checked.
# Usage: bash bench/short_during_long.sh [master MB] [copy MB] [tracks] [library MB] [pairs]
# (defaults 2048 1024 100000 800 7; NUBO_BENCH_QUICK=1: one pair at the smallest sizes)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
bench_build short_during_long bench-short-during-long
exec "$BENCH_DIR/bench-short-during-long" "$@"
