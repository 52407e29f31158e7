// The projects list on 10,000 projects (or as many as asked) in the real window: opening the
// route until its first rows are painted, against get_projects alone through the bridge with its
// parse; the difference of the medians is the time from the reply to the list drawn.
// Usage: bash bench/projects_list.sh [projects] [pairs]   (builds into build/bench/page)

import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { alternate, bridgeOk, loadAverage, startOnNewLibrary } from './page_bench.mjs';

const projectCount = Number(process.argv[2] ?? 10000);
const pairs = Number(process.argv[3] ?? 9);

// A library at the current schema from the tracks generator, then the projects added in one statement.
function fillLibrary(library) {
  const database = join(library, '.nubo.db');
  execFileSync(join(process.env.BENCH_DIR, 'bench-tracks'), ['--fill', database, '1']);
  execFileSync('sqlite3', [database, `DELETE FROM files; DELETE FROM tracks; DELETE FROM projects;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${projectCount})
    INSERT INTO projects (id, name, type, status, folder_path, created_date, modified_date)
    SELECT printf('project-%08d', i), 'Project ' || ((i * 7919) % ${projectCount}), 'lp', 'mixing',
           '/library/projects/p' || i, '2024-01-01T00:00:00+00:00', printf('2024-01-01T00:00:%02d+00:00', i % 60) FROM n;`]);
}

const session = await startOnNewLibrary('nubo-bench-projects-', { prepare: fillLibrary });
const { app } = session;
try {
  const projects = await bridgeOk(app, 'get_projects', {});
  console.log(`library: ${projects.length} projects`);

  await app.execute(`
    window.__bench = {
      sidebar: (name) => [...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === name),
      painted: () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
      rows: () => document.querySelectorAll('main tbody tr td').length,
    };`);

  const bridgeCall = () => app.executeAsync(`
    const done = arguments[arguments.length - 1];
    const start = performance.now();
    window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd: 'get_projects', args: {}, token: window.__nuboBridgeToken }))
      .then((reply) => {
        const projects = JSON.parse(reply).ok;
        done(Array.isArray(projects) && projects.length > 0 ? performance.now() - start : -1);
      });`).then((ms) => {
    if (ms < 0) throw new Error('get_projects gave no projects');
    return ms;
  });

  // From the click on the sidebar's Projects entry to the first rows painted.
  const openProjects = async () => {
    await app.executeAsync(`const done = arguments[arguments.length - 1];
      window.__bench.sidebar('Dashboard').click();
      window.__bench.painted().then(() => setTimeout(done, 300));`);
    return app.executeAsync(`
      const done = arguments[arguments.length - 1];
      const start = performance.now();
      window.__bench.sidebar('Projects').click();
      const check = () => window.__bench.rows() > 0
        ? window.__bench.painted().then(() => done(performance.now() - start))
        : requestAnimationFrame(check);
      check();`);
  };

  await bridgeCall();
  await openProjects();
  const open = await alternate('open /projects to first rows, against get_projects through the bridge', pairs, bridgeCall, openProjects);
  const drawnRows = await app.execute("return document.querySelectorAll('main tbody tr td:first-child').length");
  console.log(`\nrows drawn: ${drawnRows} of ${projects.length}`);
  console.log(`reply to list drawn: ${(open.measured - open.reference).toFixed(0)} ms (medians; target 200 ms), ` +
    `${open.median.toFixed(2)}x get_projects`);
  console.log(`load average ${loadAverage()}`);
} finally {
  await session.close();
}
