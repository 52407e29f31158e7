#!/usr/bin/env bash
# The loopback audio server under load: a 1 GB file served with "Range: bytes=0-"
# to curl, beside a minimal sendfile(2) loopback server fetched by the same
# curl, in pairs of alternating order; then four transfers at once and the server process's
# peak resident memory (it must stay under 64 MB).
# Usage: bash bench/audio_server.sh [pairs]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
pairs=$(bench_pairs "${1:-}" 7)

bench_build audio-server bench-audio-server
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/library"
file="$work/library/big file.wav"
megabytes=$(bench_value "" 1024 16)
size=$((megabytes * 1024 * 1024))
dd if=/dev/zero of="$file" bs=1M count="$megabytes" status=none
cat "$file" >/dev/null  # into the page cache, so both sides read from memory

python3 bench/sendfile_server.py "$file" >"$work/reference_port" &
reference_pid=$!
until [[ -s $work/reference_port ]]; do sleep 0.05; done
reference_port=$(cat "$work/reference_port")
coproc DRIVER { /usr/bin/time -f '%M' -o "$work/peak_kb" "$BENCH_DIR/bench-audio-server" "$work/library"; }
read -r port token <&"${DRIVER[0]}"
encoded=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$file")
url="http://127.0.0.1:$port/$token/$encoded"

# fetch URL: the transfer's nanoseconds, after checking the answer.
fetch() {
  local start result
  start=$(now_ns)
  result=$(curl -s -o /dev/null -H 'Range: bytes=0-' -w '%{http_code} %{size_download}' "$1")
  echo $(($(now_ns) - start))
  if [[ $result != "206 $size" ]]; then echo "unexpected answer from $1: $result" >&2; exit 1; fi
}

fetch "$url" >/dev/null
fetch "http://127.0.0.1:$reference_port/" >/dev/null
for ((i = 0; i < pairs; i++)); do
  if ((i % 2 == 0)); then
    ours=$(fetch "$url"); theirs=$(fetch "http://127.0.0.1:$reference_port/")
  else
    theirs=$(fetch "http://127.0.0.1:$reference_port/"); ours=$(fetch "$url")
  fi
  echo "$ours $theirs"
done | awk -v bytes="$size" '{ printf "%.3f %.3f\n", $1 / 1e6, $2 / 1e6 }' |
  pair_ratios "audio server, curl Range: bytes=0- ($megabytes MB)" "sendfile loopback server, same curl" ms
kill "$reference_pid"
wait "$reference_pid" 2>/dev/null || true

now() { now_ns; }
rate() { awk -v bytes="$1" -v ns="$2" 'BEGIN { printf "%.0f MB/s (%.3f s)", bytes / 1e6 / (ns / 1e9), ns / 1e9 }'; }
start=$(now)
for _ in 1 2 3 4; do
  curl -s -o /dev/null -H 'Range: bytes=0-' -w '%{http_code} %{size_download}\n' "$url" >>"$work/parallel" &
done
wait $(jobs -p | grep -v "$DRIVER_PID") 2>/dev/null || true
took=$(($(now) - start))
if [[ $(grep -c "^206 $size\$" "$work/parallel") != 4 ]]; then echo "unexpected answers: $(cat "$work/parallel")" >&2; exit 1; fi
echo "4 x curl at once, $((4 * megabytes)) MB: $(rate $((4 * size)) "$took")"

exec {DRIVER[1]}>&-
wait "$DRIVER_PID"
peak_kb=$(cat "$work/peak_kb")
echo "server peak resident memory: $((peak_kb / 1024)) MB ($peak_kb kB)"
if ((peak_kb >= 64 * 1024)); then echo "peak memory is over 64 MB" >&2; exit 1; fi
