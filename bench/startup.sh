#!/usr/bin/env bash
# Start-up of the application on a set-up library beside a bare WebKitGTK window,
# under a virtual display, each a fresh process timed the same way from its start
# (bench/startup_watch.cpp) to three end points:
#   the page's first message through the bridge (the test build prints it; the
#   application and the test build differ only in allowing a WebDriver session);
#   the splash painted (its disc's ring), against the bare page's first paint;
#   the application's frame painted (the sidebar's edge), against the same first paint.
# The start page fades in over 2.44 s; a paint at any opacity counts. The test build
# runs that fade from 0.99 here (NUBO_E2E_OPAQUE_FADE), so each paint shows in its own
# colours the moment it reaches the screen; the fade's work is still done.
# The two sides run in turn, the order swapped every pair (A B, B A, ...).
# Usage: bash bench/startup.sh [pairs]   (builds into build/bench/startup)
# NUBO_BENCH_QUICK=1: one pair, every end point still checked.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
pairs=$(bench_pairs "${1:-}" 9)

if [[ -z ${BENCH_INNER:-} ]]; then
  bench_build startup nubo-e2e bench-bare-webview bench-startup-watch
  export BENCH_DIR="$PWD/$BENCH_DIR" BENCH_INNER=1 WEBKIT_DISABLE_DMABUF_RENDERER=1
  exec xvfb-run -a -s "-screen 0 1600x1200x24" bash "$0" "$pairs"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A home as the first-run setup leaves it: config.json, the library folder and its file (a
# set-up library without its file opens the missing-library dialog, not the application).
app_home=$work/app-home
library=$app_home/Documents/Nubo
mkdir -p "$library/projects" "$app_home/.local/share/com.tombrefi.nubo" "$work/bare-home"
cat >"$app_home/.local/share/com.tombrefi.nubo/config.json" <<EOF
{"library_path": "$library", "database_path": "$library/.nubo.db", "ffmpeg_path": null, "setup_complete": true}
EOF
sqlite3 "$library/.nubo.db" 'CREATE TABLE seed (x); DROP TABLE seed;'

# The splash's disc: the top of its ring (wherever the menu bar puts it), in red;
# the bare page is red all over, so the same area is its first paint.
splash_area=490,150,44,35,e7000b
# The sidebar's right edge (the border colour of the light theme) below the menu bar,
# where the splash and the loading state show only the background.
frame_area=223,400,1,1,e2e8f0

run_app() {
  HOME=$app_home NUBO_E2E_OPAQUE_FADE=1 "$BENCH_DIR/bench-startup-watch" 'first ipc message' \
    "$splash_area;$frame_area" "$BENCH_DIR/nubo-e2e"
}
run_bare() {
  HOME=$work/bare-home "$BENCH_DIR/bench-startup-watch" 'first ipc message' "$splash_area" \
    "$BENCH_DIR/bench-bare-webview"
}
gap() { sleep 0.5; }

# One of each first: brings the library file to the current schema and warms the file caches.
run_app >/dev/null
gap
run_bare >/dev/null
for ((i = 0; i < pairs; i++)); do
  gap
  if ((i % 2 == 0)); then
    a=$(run_app); gap; b=$(run_bare)
  else
    b=$(run_bare); gap; a=$(run_app)
  fi
  read -r a_message a_splash a_frame <<<"$a"
  read -r b_message b_paint <<<"$b"
  echo "$a_message $b_message" >>"$work/message"
  echo "$a_splash $b_paint" >>"$work/splash"
  echo "$a_frame $b_paint" >>"$work/frame"
  echo "  pair $((i + 1)) ($( ((i % 2 == 0)) && echo 'A B' || echo 'B A')): first message $a_message / $b_message ms," \
    "splash $a_splash, frame $a_frame / first paint $b_paint ms"
done

echo "First page message (order swapped every pair, target 1.2x):"
pair_ratios "nubo, set-up library" "bare WebKitGTK window" ms <"$work/message"
echo "Splash painted against the bare page's first paint (target 1.1x):"
pair_ratios "nubo splash" "bare page" ms <"$work/splash"
echo "The application's frame painted, at any opacity, against the bare page's first paint (target 1.35x):"
pair_ratios "nubo frame" "bare page" ms <"$work/frame"
# The script index.html loads before the splash is painted, and the one it loads after
# (the application); each view's and dialog's own come when first asked for.
first_script=$(grep -o 'src="/assets/[^"]*\.js"' "$BENCH_DIR/page/dist/index.html" | head -1 | cut -d'"' -f2)
kb() { echo $(($(stat -c %s "$1") / 1024)); }
echo "first script: $first_script, $(kb "$BENCH_DIR/page/dist$first_script") KB raw (before the splash is painted)"
for rest in "$BENCH_DIR"/page/dist/assets/start-*.js; do
  [[ -f $rest ]] && echo "the application's script: ${rest#"$BENCH_DIR"/page/dist}, $(kb "$rest") KB raw (target 350 KB)"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
