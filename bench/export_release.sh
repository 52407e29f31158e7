#!/usr/bin/env bash
# Builds and runs the release-build benchmark: 10 tracks x 30 s x 3 formats
# through build_release beside a shell script of the same FFmpeg commands.
set -euo pipefail
cd "$(dirname "$0")/.."
bash bench/build_target.sh bench-export
build/bench-export
