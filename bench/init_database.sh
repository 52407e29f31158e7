#!/usr/bin/env bash
# init_database on an existing library of 10,000 projects and 100,000 tracks:
# its median time through the dispatcher beside the median of the sqlite3
# shell's own "PRAGMA integrity_check" on the same file (warm file cache).
# Usage: bash bench/init_database.sh [runs]   (after scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}

bash bench/build_target.sh bench-init-database
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/.nubo.db"

# The schema comes from the program itself; the rows from a recursive query.
build/bench-init-database "$db" 1 >/dev/null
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

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "library: $(sqlite3 "$db" 'SELECT COUNT(*) FROM projects') projects, $(sqlite3 "$db" 'SELECT COUNT(*) FROM tracks') tracks, $(( $(stat -c %s "$db") / 1024 )) KiB"
build/bench-init-database "$db" 1 >/dev/null  # warm the file cache

init_ms=$(build/bench-init-database "$db" "$runs" | median)

check_runs=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  result=$(sqlite3 "$db" 'PRAGMA integrity_check')
  end=$(date +%s%N)
  [[ $result == ok ]] || { echo "integrity_check: $result" >&2; exit 1; }
  check_runs+=("$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e6 }')")
done
check_ms=$(printf '%s\n' "${check_runs[@]}" | median)

echo "init_database (median of $runs): ${init_ms} ms"
echo "sqlite3 PRAGMA integrity_check (median of $runs): ${check_ms} ms"
