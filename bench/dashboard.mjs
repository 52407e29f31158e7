// The dashboard on 10,000 generated projects (or as many as asked) in the real window, beside
// the same dashboard on a library of 5 projects, each in an application of its own, visits in turn.
// The page loaded afresh to the dashboard's recent projects painted (its first visit, which reads
// the projects); then later visits: from the click on "Dashboard" in the sidebar (coming from the
// empty vendors list) to the recent projects painted, drawn from the list kept since. Every
// visit's rows are checked.
// Usage: bash bench/dashboard.sh [projects] [pairs]   (builds into build/bench/page)
// NUBO_BENCH_QUICK=1: one pair of each, on 1,000 projects.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { alternate, bridgeOk, installPageHelpers, startOnNewLibrary } from './page_bench.mjs';

const quick = process.env.NUBO_BENCH_QUICK === '1';
const projectCount = quick ? 1000 : Number(process.argv[2] ?? 10000);
const pairs = quick ? 1 : Number(process.argv[3] ?? 9);
const smallCount = 5;
const rowSelector = 'main section[aria-label="Recent Projects"] li';

// A library at the current schema from the tracks generator, then the projects and ten tasks
// added in one statement; the newest project is the one named "Newest".
const filler = (count) => (library) => {
  const database = join(library, '.nubo.db');
  execFileSync(join(process.env.BENCH_DIR, 'bench-tracks'), ['--fill', database, '1']);
  execFileSync('sqlite3', [database, `DELETE FROM files; DELETE FROM tracks; DELETE FROM projects;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count})
    INSERT INTO projects (id, name, type, status, folder_path, created_date, modified_date)
    SELECT printf('project-%08d', i), CASE i WHEN ${count} THEN 'Newest' ELSE 'Project ' || i END, 'lp', 'mixing',
           '/library/projects/p' || i, '2024-01-01T00:00:00+00:00',
           printf('2024-01-%02dT00:00:%02d+00:00', 1 + i / 3600 % 28, i % 60) || '' FROM n;
    UPDATE projects SET modified_date = '2025-01-01T00:00:00+00:00' WHERE name = 'Newest';`]);
};

// Milliseconds from the click on "Dashboard" to its recent projects painted, checked: five rows,
// the newest first.
const timedVisit = (app) => async () => {
  await app.executeAsync(`const done = arguments[arguments.length - 1];
    window.__bench.sidebar('Vendors').click();
    const away = () => document.querySelector('main h1')?.textContent !== 'Dashboard'
      ? window.__bench.painted().then(() => setTimeout(done, 200)) : setTimeout(away, 20);
    away();`);
  const visit = await app.executeAsync(`const done = arguments[arguments.length - 1];
    const start = performance.now();
    window.__bench.sidebar('Dashboard').click();
    const check = () => window.__bench.rows() > 0
      ? window.__bench.painted().then(() => done({
          ms: performance.now() - start,
          rows: [...document.querySelectorAll(arguments[0])].map((row) => row.querySelector('p')?.textContent),
        }))
      : requestAnimationFrame(check);
    check();`, [rowSelector]);
  if (visit.rows.length !== smallCount || visit.rows[0] !== 'Newest') {
    throw new Error(`the dashboard showed ${JSON.stringify(visit.rows)}, not five projects with the newest first`);
  }
  return visit.ms;
};

// The page loaded afresh: the dashboard is shown at once and reads the projects. Milliseconds
// from the page's start to its recent projects painted, checked as above. The watch runs from the
// page's start (a script the application runs before the page's own), as the rows may be painted
// before WebDriver could begin one.
const startWatch = join(mkdtempSync(join(tmpdir(), 'nubo-bench-dashboard-watch-')), 'watch.js');
writeFileSync(startWatch, `window.__benchRowsPainted = null;
  const rowsThere = () => document.querySelectorAll(${JSON.stringify(rowSelector)}).length > 0;
  const watch = () => rowsThere()
    ? requestAnimationFrame(() => requestAnimationFrame(() => { window.__benchRowsPainted = performance.now(); }))
    : requestAnimationFrame(watch);
  requestAnimationFrame(watch);`);
process.env.NUBO_E2E_START_SCRIPT = startWatch;

const firstVisit = (app) => async () => {
  await app.command('POST', '/refresh', {});
  const visit = await app.executeAsync(`const done = arguments[arguments.length - 1];
    const check = () => window.__benchRowsPainted !== null
      ? done({ ms: window.__benchRowsPainted, rows: [...document.querySelectorAll(arguments[0])].map((row) => row.querySelector('p')?.textContent) })
      : setTimeout(check, 20);
    check();`, [rowSelector]);
  if (visit.rows.length !== smallCount || visit.rows[0] !== 'Newest') {
    throw new Error(`the dashboard showed ${JSON.stringify(visit.rows)}, not five projects with the newest first`);
  }
  await installPageHelpers(app, rowSelector);
  return visit.ms;
};

const big = await startOnNewLibrary('nubo-bench-dashboard-big-', { prepare: filler(projectCount) });
const small = await startOnNewLibrary('nubo-bench-dashboard-small-', { prepare: filler(smallCount) });
try {
  for (const [session, count] of [[big, projectCount], [small, smallCount]]) {
    const listed = await bridgeOk(session.app, 'get_projects', {});
    if (listed.length !== count) throw new Error(`the library holds ${listed.length} projects, not ${count}`);
    await installPageHelpers(session.app, rowSelector);
  }
  console.log(`libraries: ${projectCount} projects against ${smallCount}`);
  const first = await alternate(`the page loaded to the dashboard painted (the projects read), ${projectCount} against ${smallCount} projects`,
    pairs, firstVisit(small.app), firstVisit(big.app));
  const later = await alternate(`later visits, ${projectCount} against ${smallCount} projects (target 1.5x)`,
    pairs, timedVisit(small.app), timedVisit(big.app));
  console.log(`\nfirst visit ${first.median.toFixed(2)}x, later visits ${later.median.toFixed(2)}x`);
} finally {
  await big.close();
  await small.close();
}
