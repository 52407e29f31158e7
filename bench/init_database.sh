#!/usr/bin/env bash
# init_database on an existing library of 10,000 projects and 100,000 tracks,
# beside SQLite's own "PRAGMA integrity_check" on the same file (warm file
# cache), in pairs of alternating order: first each side a whole process (the
# benchmark program beside the sqlite3 shell), then both in one process (the
# command through the dispatcher beside SQLite's C API), where neither side
# pays for a process start. Every call must answer that the library opened
# and is not damaged.
# Usage: bash bench/init_database.sh [pairs]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
pairs=$(bench_pairs "${1:-}" 11)
projects=$(bench_value "" 10000 100)

bench_build init-database bench-init-database
runner="$BENCH_DIR/bench-init-database"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A home as the first-run setup leaves it: the command opens only the library
# in the folder config.json names.
home=$work/home
library=$home/Music/Nubo
db="$library/.nubo.db"
mkdir -p "$library" "$home/.local/share/com.tombrefi.nubo"
cat >"$home/.local/share/com.tombrefi.nubo/config.json" <<JSON
{"library_path": "$library", "database_path": "$db", "ffmpeg_path": null, "setup_complete": true}
JSON
# Both sides run under that home, so neither pays for setting it.
export HOME=$home
unset XDG_DATA_HOME XDG_CONFIG_HOME

# The schema comes from the program itself; the rows from a recursive query,
# ten tracks per project.
"$runner" "$db" 1 >/dev/null
sqlite3 "$db" <<SQL
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $projects)
INSERT INTO projects (id, name, type, status, folder_path, notes, created_date, modified_date)
SELECT printf('p-%08d-0000-4000-8000-000000000000', i), 'Project ' || i,
       CASE i % 4 WHEN 0 THEN 'single' WHEN 1 THEN 'ep' WHEN 2 THEN 'lp' ELSE 'general_audio' END,
       'planning', '/home/user/Documents/Nubo/projects/project-' || i, 'Notes for project ' || i,
       '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00'
FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $projects * 10 - 1)
INSERT INTO tracks (id, project_id, title, track_number, album, genre, year, composer, bpm, key,
                    order_index, created_date, modified_date)
SELECT printf('t-%08d-0000-4000-8000-000000000000', i), printf('p-%08d-0000-4000-8000-000000000000', i / 10 + 1),
       'Track ' || i, i % 10 + 1, 'Album ' || (i / 10 + 1), 'Electronic', 2024, 'Composer ' || (i % 97),
       120.5, 'A minor', i % 10, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00'
FROM n;
COMMIT;
SQL

echo "library: $(sqlite3 "$db" 'SELECT COUNT(*) FROM projects') projects, $(sqlite3 "$db" 'SELECT COUNT(*) FROM tracks') tracks, $(( $(stat -c %s "$db") / 1024 )) KiB"
if [[ $(sqlite3 "$db" 'SELECT COUNT(*) FROM projects') != "$projects" ]]; then
  echo "the generated library does not hold $projects projects" >&2
  exit 1
fi
"$runner" "$db" 1 >/dev/null  # warm the file cache

ours() {
  local start=$(now_ns)
  "$runner" "$db" 1 >/dev/null
  echo $(($(now_ns) - start))
}
theirs() {
  local start=$(now_ns) result
  result=$(sqlite3 "$db" 'PRAGMA integrity_check')
  local took=$(($(now_ns) - start))
  [[ $result == ok ]] || { echo "integrity_check: $result" >&2; exit 1; }
  echo "$took"
}

echo "whole processes:"
for ((i = 0; i < pairs; i++)); do
  if ((i % 2 == 0)); then a=$(ours); b=$(theirs); else b=$(theirs); a=$(ours); fi
  echo "$((a / 1000)) $((b / 1000))"
done | awk '{ printf "%.3f %.3f\n", $1 / 1000, $2 / 1000 }' |
  pair_ratios "init_database (bench-init-database process)" "sqlite3 PRAGMA integrity_check (process)" ms

echo "in one process:"
"$runner" --pairs "$db" "$pairs"
