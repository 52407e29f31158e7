#!/usr/bin/env bash
# The waveform of a 10-minute WAV in the real window, A B A B pairs under a
# virtual display. Usage: bash bench/waveform.sh [pairs]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
bench_build page nubo-e2e
export BENCH_DIR="$PWD/$BENCH_DIR"
exec xvfb-run -a -s "-screen 0 1600x1200x24" node bench/waveform.mjs "$(bench_pairs "${1:-}" 7)"
