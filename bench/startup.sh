#!/usr/bin/env bash
# Start-up of build/nubo on a set-up library beside a bare WebKitGTK window,
# A B A B pairs under a virtual display. Usage: bash bench/startup.sh [pairs]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
bench_build startup nubo bench-bare-webview
export BENCH_DIR="$PWD/$BENCH_DIR" WEBKIT_DISABLE_DMABUF_RENDERER=1
exec xvfb-run -a -s "-screen 0 1600x1200x24" node bench/startup.mjs "${1:-7}"
