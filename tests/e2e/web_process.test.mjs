// The page's own process dying: the window reloads the page once, and if it
// dies again says so in plain words instead of staying blank. Run without the
// driver, which ends its session when the page crashes.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { appBinary, repoRoot } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function webProcessOf(parent) {
  const table = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,comm='], { encoding: 'utf8' });
  const row = table.split('\n').map((line) => line.trim().split(/\s+/))
    .find(([, ppid, comm]) => Number(ppid) === parent && comm.startsWith('WebKitWebProc'));
  return row ? Number(row[0]) : undefined;
}

test('a web process that dies is replaced once, then the window says what happened', { skip: !process.env.DISPLAY && 'needs a display' }, async () => {
  const home = mkdtempSync(join(tmpdir(), 'nubo-e2e-crash-'));
  const app = spawn(appBinary, [], { env: { ...process.env, HOME: home }, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  app.stderr.on('data', (chunk) => { log += chunk; });
  const until = async (check, what) => {
    for (let tries = 0; tries < 200; tries += 1) {
      const value = check();
      if (value) return value;
      await sleep(100);
    }
    throw new Error(`timed out waiting for ${what}: ${log.split('\n').filter((l) => l.startsWith('nubo-e2e')).join(' | ')}`);
  };
  try {
    await until(() => /page listening/.test(log), 'the page');
    const first = await until(() => webProcessOf(app.pid), 'the web process');
    process.kill(first, 'SIGKILL');
    await until(() => /reloading[\s\S]*page listening/.test(log), 'the reloaded page');
    assert.match(log, /web process ended \(the page's process crashed\), reloading/);

    const second = await until(() => webProcessOf(app.pid), 'the new web process');
    assert.notEqual(second, first);
    process.kill(second, 'SIGKILL');
    await until(() => /ended again/.test(log), 'the message');
    assert.match(log, /web process ended again \(the page's process crashed\), showing the message/);
    assert.equal(app.exitCode, null, 'the program is still running');
    await sleep(500);
    execFileSync('import', ['-window', 'root', join(repoRoot, 'build', 'e2e-web-process-ended.png')]);
  } finally {
    app.kill('SIGTERM');
    await new Promise((r) => (app.exitCode !== null ? r() : app.once('exit', r)));
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});
