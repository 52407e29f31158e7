// A logout, a shutdown or Ctrl+C in a terminal during "Back Up Now": the
// window goes at once, the backup the user asked for is finished and whole,
// then the process ends, as when the window is closed.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { appProcessOf, exitRecordingBinary, homeWithLibrary, startApp } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const sql = (file, query) => execFileSync('sqlite3', [file, query], { encoding: 'utf8' }).trim();

// About 120 MB: the copy goes in steps with a pause between them, so it runs
// for over a second however fast the disk, and a signal sent once it has
// begun lands in the middle of it.
const { home, library } = homeWithLibrary('nubo-e2e-signals-');
const libraryFile = join(library, '.nubo.db');
sql(libraryFile, `CREATE TABLE bulk (id INTEGER PRIMARY KEY, data BLOB);
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 240)
  INSERT INTO bulk (data) SELECT randomblob(500000) FROM n;`);
const backups = join(home, '.local/share/com.tombrefi.nubo/backups');
const backupFile = join(backups, 'nubo_backup.db');
const wrappers = mkdtempSync(join(tmpdir(), 'nubo-e2e-signals-exit-'));

after(() => {
  rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  rmSync(wrappers, { recursive: true, force: true });
});

const windowShown = () => {
  try {
    return execFileSync('xdotool', ['search', '--name', '^Nubo$'], { encoding: 'utf8' }).trim() !== '';
  } catch {
    return false; // none found, or the window went during the walk
  }
};

// The application's own children (its web and network processes), which a
// terminal's Ctrl+C or hang-up reaches too, being of its process group.
function childrenOf(pid) {
  const children = [];
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid) children.push(Number(name));
    } catch {
      // Gone meanwhile.
    }
  }
  return children;
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

// A `kill` reaches the application alone; Ctrl+C and a closed terminal reach its children as well.
for (const [signal, reach] of [['SIGTERM', 'alone'], ['SIGINT', 'with its children'], ['SIGHUP', 'with its children']]) {
  test(`${signal} to the application ${reach} during "Back Up Now" closes the window, finishes the backup whole, then ends`, async () => {
    const folder = mkdtempSync(join(wrappers, `${signal}-`));
    const recorded = exitRecordingBinary(folder);
    const app = await startApp({ home, binary: recorded.wrapper });
    try {
      await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null", { timeoutMs: 60000 });
      const made = await app.bridge('create_project', { name: `Before ${signal}`, projectType: 'single', libraryPath: library });
      assert.ok(made.ok, JSON.stringify(made));
      rmSync(backups, { recursive: true, force: true });
      const pid = appProcessOf(home);

      assert.deepEqual(await app.bridge('trigger_backup'), { ok: null });
      // The copy has begun once its pending file is there.
      for (let waited = 0; !(existsSync(backups) && readdirSync(backups).some((n) => n.startsWith('.nubo_backup.db.')));
        waited += 10) {
        assert.ok(waited < 30000, 'the backup never began');
        await sleep(10);
      }
      assert.ok(!existsSync(backupFile), 'the backup ended before the signal could land in it; the library is too small');
      const reached = reach === 'alone' ? [pid] : [pid, ...childrenOf(pid)];
      if (reach !== 'alone') assert.ok(reached.length > 1, 'the application has no web process to reach');
      for (const target of reached) process.kill(target, signal);

      // The window goes while the copy still runs.
      let windowGoneWhileRunning = null;
      for (let waited = 0; windowGoneWhileRunning === null; waited += 20) {
        if (!windowShown()) windowGoneWhileRunning = alive(pid);
        else assert.ok(waited < 30000, `the window stayed after ${signal}`);
        await sleep(20);
      }
      assert.equal(windowGoneWhileRunning, true, 'the window stayed until the process ended');

      assert.equal(await recorded.exitStatus({ timeoutMs: 90000 }), '0', `the process ends after ${signal}, as after a close`);
      assert.ok(existsSync(backupFile), `the backup asked for was lost to ${signal}`);
      assert.equal(sql(backupFile, 'PRAGMA integrity_check'), 'ok');
      for (const table of ['bulk', 'projects']) {
        assert.equal(sql(backupFile, `SELECT COUNT(*) FROM ${table}`), sql(libraryFile, `SELECT COUNT(*) FROM ${table}`), table);
      }
      assert.equal(sql(backupFile, `SELECT COUNT(*) FROM projects WHERE name = 'Before ${signal}'`), '1');
      assert.deepEqual(readdirSync(backups), ['nubo_backup.db'], 'no pending copy is left behind');
    } finally {
      await app.close();
    }
  });
}
