// The projects list on 10,000 projects (or as many as asked) in the real window: opening the
// route until its first rows are painted, against get_projects alone through the bridge with its
// parse; the difference of the medians is the time from the reply to the list drawn.
// Usage: bash bench/projects_list.sh [projects] [pairs]   (builds into build/bench/page)

import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import {
  alternate, bridgeOk, installPageHelpers, loadAverage, startOnNewLibrary, timedBridgeCall, timedSidebarOpen,
} from './page_bench.mjs';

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

  await installPageHelpers(app, 'main tbody tr td:first-child');
  const bridgeCall = timedBridgeCall(app, 'get_projects');
  const openProjects = timedSidebarOpen(app, 'Projects');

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
