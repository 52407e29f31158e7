#!/usr/bin/env bash
# Builds and runs the release-build benchmark: 10 tracks x 30 s x 3 formats
# through build_release beside a shell script of the same FFmpeg commands, in
# pairs of alternating order, checking both give the same outputs; then a
# release normalised in every format beside the plain normalising commands.
# Usage: bash bench/export_release.sh [pairs]; NUBO_BENCH_QUICK=1 runs one small pair.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
bench_build export bench-export
exec "$BENCH_DIR/bench-export" "$(bench_pairs "${1:-}" 7)" "$(bench_value "" 10 2)" "$(bench_value "" 30 2)"
