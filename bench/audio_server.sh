#!/usr/bin/env bash
# The loopback audio server under load: a 1 GB file served with "Range: bytes=0-"
# to curl, throughput beside `cat file > /dev/null`, and the server process's
# peak resident memory (it must stay under 64 MB). Then four transfers at once.
# Usage: bash bench/audio_server.sh   (after scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

bash bench/build_target.sh bench-audio-server
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/library"
file="$work/library/big file.wav"
size=$((1024 * 1024 * 1024))
dd if=/dev/zero of="$file" bs=1M count=1024 status=none
cat "$file" >/dev/null  # into the page cache, so both sides read from memory

now() { date +%s%N; }
rate() { awk -v bytes="$1" -v ns="$2" 'BEGIN { printf "%.0f MB/s (%.3f s)", bytes / 1e6 / (ns / 1e9), ns / 1e9 }'; }

best=0
for _ in 1 2 3; do
  start=$(now); cat "$file" >/dev/null; took=$(($(now) - start))
  if ((best == 0 || took < best)); then best=$took; fi
done
echo "cat file > /dev/null:        $(rate "$size" "$best")"

coproc DRIVER { /usr/bin/time -f '%M' -o "$work/peak_kb" build/bench-audio-server "$work/library"; }
read -r port token <&"${DRIVER[0]}"
encoded=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$file")
url="http://127.0.0.1:$port/$token/$encoded"

best=0
for _ in 1 2 3; do
  start=$(now)
  result=$(curl -s -o /dev/null -H 'Range: bytes=0-' -w '%{http_code} %{size_download}' "$url")
  took=$(($(now) - start))
  if [[ $result != "206 $size" ]]; then echo "unexpected answer: $result" >&2; exit 1; fi
  if ((best == 0 || took < best)); then best=$took; fi
done
echo "curl, Range: bytes=0-:       $(rate "$size" "$best")"

start=$(now)
for _ in 1 2 3 4; do
  curl -s -o /dev/null -H 'Range: bytes=0-' -w '%{http_code} %{size_download}\n' "$url" >>"$work/parallel" &
done
wait $(jobs -p | grep -v "$DRIVER_PID") 2>/dev/null || true
took=$(($(now) - start))
if [[ $(grep -c "^206 $size\$" "$work/parallel") != 4 ]]; then echo "unexpected answers: $(cat "$work/parallel")" >&2; exit 1; fi
echo "4 x curl at once, 4 GB:      $(rate $((4 * size)) "$took")"

exec {DRIVER[1]}>&-
wait "$DRIVER_PID"
peak_kb=$(cat "$work/peak_kb")
echo "server peak resident memory: $((peak_kb / 1024)) MB ($peak_kb kB)"
if ((peak_kb >= 64 * 1024)); then echo "peak memory is over 64 MB" >&2; exit 1; fi
