import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startOnNewLibrary } from './page_bench.mjs';
const fill = (library) => {
  const db = join(library, '.nubo.db');
  execFileSync(join(process.env.BENCH_DIR, 'bench-tracks'), ['--fill', db, '300']);
  execFileSync('sqlite3', [db, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
    INSERT INTO projects (id, name, type, status, folder_path, created_date, modified_date)
    SELECT printf('px-%08d', i), 'Extra ' || i, 'ep', 'mixing', '/x/' || i, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00' FROM n;`]);
};
const s = await startOnNewLibrary('nubo-shots-', { prepare: fill });
const { app } = s;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
try {
  for (const [w, h] of [[1024, 600], [1600, 1200]]) {
    await app.command('POST', '/window/rect', { width: w, height: h });
    for (const view of ['Projects', 'Library']) {
      await app.execute(`[...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === arguments[0]).click()`, [view]);
      await sleep(2500);
      if (view === 'Projects') await app.execute(`document.querySelector('main').scrollTop = 30000`);
      await sleep(800);
      for (const dark of [false, true]) {
        await app.execute('document.documentElement.classList.toggle("dark", arguments[0])', [dark]);
        await sleep(300);
        writeFileSync(`/tmp/h32shots/${view}-${w}-${dark ? 'dark' : 'light'}.png`, Buffer.from(await app.screenshot(), 'base64'));
      }
      await app.execute('document.documentElement.classList.remove("dark")');
    }
  }
  console.log('rows drawn', await app.execute("return document.querySelectorAll('main tbody tr').length"));
} finally { await s.close(); }
