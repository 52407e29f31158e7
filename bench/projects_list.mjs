// The projects list on 10,000 projects (or as many as asked) in the real window.
// First visit after the page starts (the page reloaded before each, untimed): opening the route
// until its first rows are painted, against get_projects alone through the bridge with its parse,
// pairs in turn; and, in the page, the time from the last part of the list reaching the page (the
// start of its parse) until the rows are painted.
// Later visits: the list kept from the visit before is drawn without reading it again; each
// visit's time to its rows painted, and the lists it parsed (none).
// Usage: bash bench/projects_list.sh [projects] [pairs]   (builds into build/bench/page)
// NUBO_BENCH_QUICK=1: one pair (at 10,000 projects, the least whose list the page watch sees), replies and rows checked.

import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import {
  alternate, bridgeOk, installPageHelpers, loadAverage, spread, startOnNewLibrary, timedBridgeCall, timedSidebarOpen,
} from './page_bench.mjs';

const quick = process.env.NUBO_BENCH_QUICK === '1';
const projectCount = quick ? 10000 : Number(process.argv[2] ?? 10000);
const pairs = quick ? 1 : Number(process.argv[3] ?? 9);
const rowSelector = 'main tbody tr td:first-child';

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

// The list's parts as the page parses them (JSON.parse of a text over 100 kB; the page parses a
// long list a part at a time as the parts arrive): when each parse began, which is when that part
// reached the page, and when it ended. The handler object the page posts through may be replaced
// under a script that wraps it, JSON.parse is not.
const watchReplies = (app) => app.execute(`
  const parse = JSON.parse;
  window.__benchReplies = [];
  JSON.parse = (text, ...rest) => {
    if (typeof text !== 'string' || text.length < 1e5) return parse(text, ...rest);
    const reply = { answered: performance.now(), parsed: null };
    window.__benchReplies.push(reply);
    const value = parse(text, ...rest);
    reply.parsed = performance.now();
    return value;
  };`);

// The parts parsed since the last timed click.
const repliesOfVisit = (app) => app.execute(
  'return window.__benchReplies.filter((reply) => reply.answered >= window.__bench.lastStart);');

const session = await startOnNewLibrary('nubo-bench-projects-', { prepare: fillLibrary });
const { app } = session;
try {
  const projects = await bridgeOk(app, 'get_projects', {});
  console.log(`library: ${projects.length} projects`);

  const bridgeCall = timedBridgeCall(app, 'get_projects');
  const open = timedSidebarOpen(app, 'Projects');
  // A fresh page, so the list has not been read yet.
  const freshPage = async () => {
    await app.command('POST', '/refresh', {});
    await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null", { timeoutMs: 60000 });
    await installPageHelpers(app, rowSelector);
    await watchReplies(app);
  };
  const afterReply = [];
  const parses = [];
  const firstVisit = async () => {
    await freshPage();
    const ms = await open();
    const replies = await repliesOfVisit(app);
    if (replies.length === 0) throw new Error('the first visit parsed no list');
    if ((await app.execute('return window.__bench.rows();')) === 0) throw new Error('the first visit painted no rows');
    const painted = await app.execute('return window.__bench.lastPainted;');
    // From the last part's arrival; the parse of all parts together.
    afterReply.push(painted - replies.at(-1).answered);
    parses.push(replies.reduce((sum, reply) => sum + reply.parsed - reply.answered, 0));
    return ms;
  };

  await freshPage();
  await bridgeCall();
  await open();
  const first = await alternate('first visit: open /projects to first rows, against get_projects through the bridge',
    pairs, bridgeCall, firstVisit);
  const reply = spread(afterReply);
  const parse = spread(parses);

  // The page as the last first visit left it: the list read once, then visited again and again.
  const visits = [];
  let reads = 0;
  for (let i = 0; i < pairs; i += 1) {
    visits.push(await open());
    reads += (await repliesOfVisit(app)).length;
  }
  const later = spread(visits);

  const drawnRows = await app.execute(`return document.querySelectorAll('${rowSelector}').length`);
  console.log(`\nrows drawn: ${drawnRows} of ${projects.length}`);
  console.log(`first visit, the list's last part reaching the page to rows painted: median ${reply.median.toFixed(0)} ms, ` +
    `quartiles ${reply.low.toFixed(0)}..${reply.high.toFixed(0)} ms over ${afterReply.length} visits (target 200 ms); ` +
    `the parse of all its parts: median ${parse.median.toFixed(0)} ms, quartiles ${parse.low.toFixed(0)}..${parse.high.toFixed(0)} ms`);
  console.log(`first visit against get_projects with its parse: ${first.median.toFixed(2)}x, ` +
    `difference of the medians ${(first.measured - first.reference).toFixed(0)} ms`);
  console.log(`later visits to rows painted: median ${later.median.toFixed(0)} ms, quartiles ` +
    `${later.low.toFixed(0)}..${later.high.toFixed(0)} ms over ${visits.length} visits, lists read: ${reads}`);
  console.log(`load average ${loadAverage()}`);
} finally {
  await session.close();
}
