// A later start always ends in time: brought to the front when the first
// instance answers, a clear message when it cannot, however many starts knock
// at once and however long the home folder's path.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { appBinary, appProcessOf, makeLibraryFile, startApp } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A set-up home at exactly `length` characters (or the temporary folder's own, if longer).
function setUpHome(length) {
  const base = mkdtempSync(join(tmpdir(), 'nubo-e2e-second-'));
  const home = length > base.length + 1 ? join(base, 'h'.repeat(length - base.length - 1)) : base;
  const library = join(home, 'Library');
  const dataDir = join(home, '.local/share/com.tombrefi.nubo');
  mkdirSync(library, { recursive: true });
  mkdirSync(dataDir, { recursive: true });
  writeFileSync(join(dataDir, 'config.json'), JSON.stringify({
    library_path: library, database_path: join(library, '.nubo.db'), ffmpeg_path: null, setup_complete: true,
  }));
  makeLibraryFile(join(library, '.nubo.db'));
  return { base, home };
}

// One more start of the program for `home`: how it ended, what it said, and
// how long it ran from its launch to its end, as /usr/bin/time beside it saw
// it (so the test's own wait for its turn on a busy machine is not counted).
// One still running after `killAfterMs` is ended and counts as hung.
let starts = 0;
function secondStart(home, killAfterMs = 30000) {
  const env = { ...process.env, HOME: home };
  for (const name of ['XDG_DATA_HOME', 'XDG_STATE_HOME', 'XDG_CONFIG_HOME']) delete env[name];
  const timing = join(home, `start-${(starts += 1)}.time`);
  // A group of its own, so a hung start is ended with the time beside it.
  const child = spawn('/usr/bin/time', ['-f', '%e', '-o', timing, appBinary],
    { env, stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  let said = '';
  child.stderr.on('data', (chunk) => { said += chunk; });
  const hung = setTimeout(() => process.kill(-child.pid, 'SIGKILL'), killAfterMs);
  return new Promise((done) => child.once('exit', (code, signal) => {
    clearTimeout(hung);
    const tookMs = signal ? killAfterMs : Math.round(Number(readFileSync(timing, 'utf8').trim().split('\n').at(-1)) * 1000);
    done({ code: signal ? null : code, said, tookMs });
  }));
}

const frame = "return document.querySelector('[data-testid=app-frame]') !== null";

test('twenty starts at once beside a stopped instance each end within 10 s; resumed, it answers again', async () => {
  const { base, home } = setUpHome(0);
  const app = await startApp({ home });
  try {
    await app.waitFor(frame, { timeoutMs: 60000 });
    const pid = appProcessOf(home);
    process.kill(pid, 'SIGSTOP');
    let starts;
    try {
      // More than its queue of knocks holds, so the later ones find it full: each
      // start begins while the earlier ones still wait, as a user clicking again would.
      const running = [];
      for (let start = 0; start < 20; start += 1) {
        running.push(secondStart(home));
        await sleep(200);
      }
      starts = await Promise.all(running);
    } finally {
      process.kill(pid, 'SIGCONT');
    }
    console.log(`took: ${starts.map((s) => s.tookMs).join(" ")} ms`);
    starts.forEach(({ code, said, tookMs }, index) => {
      assert.equal(code, 101, `start ${index + 1} ended with ${code} after ${tookMs} ms: ${said}`);
      assert.match(said, /Nubo is already running but does not answer; close it, then start Nubo again\./);
      assert.ok(tookMs < 10000, `start ${index + 1} took ${tookMs} ms`);
    });

    const after = await secondStart(home);
    assert.equal(after.code, 0, after.said);
    assert.match(after.said, /Nubo is already running; its window was brought to the front\./);
    assert.ok((await app.bridge('plugin:app|version')).ok, 'the first instance works on');
  } finally {
    await app.close();
    rmSync(base, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('with a home of 200 characters a second start brings the first window forward', async () => {
  const { base, home } = setUpHome(200);
  assert.equal(home.length, 200);
  const app = await startApp({ home });
  try {
    await app.waitFor(frame, { timeoutMs: 60000 });
    const second = await secondStart(home);
    assert.equal(second.code, 0, second.said);
    assert.match(second.said, /Nubo is already running; its window was brought to the front\./);
    for (let waited = 0; waited < 5000 && !app.log().includes('window presented'); waited += 100) await sleep(100);
    assert.match(app.log(), /nubo-e2e: window presented for another start/);
  } finally {
    await app.close();
    rmSync(base, { recursive: true, force: true, maxRetries: 10 });
  }
});
