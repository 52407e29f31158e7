#!/usr/bin/env bash
# init_database on an existing library of 10,000 projects and 100,000 tracks,
# beside the sqlite3 shell's own "PRAGMA integrity_check" on the same file
# (warm file cache): each side a whole process, started in turn, A B A B.
# Usage: bash bench/init_database.sh [pairs]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
pairs=${1:-11}

bench_build init-database bench-init-database
runner="$BENCH_DIR/bench-init-database"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/.nubo.db"

# The schema comes from the program itself; the rows from a recursive query.
"$runner" "$db" 1 >/dev/null
sqlite3 "$db" <<'SQL'
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
INSERT INTO projects (id, name, type, status, folder_path, notes, created_date, modified_date)
SELECT printf('p-%08d-0000-4000-8000-000000000000', i), 'Project ' || i,
       CASE i % 4 WHEN 0 THEN 'single' WHEN 1 THEN 'ep' WHEN 2 THEN 'lp' ELSE 'general_audio' END,
       'planning', '/home/user/Documents/Nubo/projects/project-' || i, 'Notes for project ' || i,
       '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00'
FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999)
INSERT INTO tracks (id, project_id, title, track_number, album, genre, year, composer, bpm, key,
                    order_index, created_date, modified_date)
SELECT printf('t-%08d-0000-4000-8000-000000000000', i), printf('p-%08d-0000-4000-8000-000000000000', i / 10 + 1),
       'Track ' || i, i % 10 + 1, 'Album ' || (i / 10 + 1), 'Electronic', 2024, 'Composer ' || (i % 97),
       120.5, 'A minor', i % 10, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00'
FROM n;
COMMIT;
SQL

echo "library: $(sqlite3 "$db" 'SELECT COUNT(*) FROM projects') projects, $(sqlite3 "$db" 'SELECT COUNT(*) FROM tracks') tracks, $(( $(stat -c %s "$db") / 1024 )) KiB"
"$runner" "$db" 1 >/dev/null  # warm the file cache

for ((i = 0; i < pairs; i++)); do
  start=$(now_ns)
  "$runner" "$db" 1 >/dev/null
  ours=$(($(now_ns) - start))
  start=$(now_ns)
  result=$(sqlite3 "$db" 'PRAGMA integrity_check')
  theirs=$(($(now_ns) - start))
  [[ $result == ok ]] || { echo "integrity_check: $result" >&2; exit 1; }
  echo "$((ours / 1000)) $((theirs / 1000))"
done | awk '{ printf "%.3f %.3f\n", $1 / 1000, $2 / 1000 }' |
  pair_ratios "init_database (bench-init-database process)" "sqlite3 PRAGMA integrity_check (process)" ms
