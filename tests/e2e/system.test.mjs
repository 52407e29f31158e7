// Commands that act on the running program: the tab state kept across calls,
// and quitting, which ends the real process.

import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { exitRecordingBinary, startApp } from './webdriver.mjs';


test('quit_application ends the program with exit code 0 and no reply', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'nubo-quit-'));
  const { wrapper, exitStatus } = exitRecordingBinary(folder);
  const app = await startApp({ binary: wrapper });
  try {
    // The bridge answers first, so the program is up and listening.
    assert.deepEqual(await app.bridge('get_backup_info'), {
      ok: { backup_path: join(app.home, '.local/share/com.tombrefi.nubo/backups/nubo_backup.db'), exists: false, modified: null },
    });
    let settled = false;
    app.bridge('quit_application').then(
      (reply) => { settled = reply; },
      () => {},
    );
    const status = await exitStatus();
    assert.ok(status !== null, 'the program did not end');
    assert.equal(status, '0');
    assert.equal(settled && settled.ok !== undefined, false, 'quit_application must not answer');
  } finally {
    await app.close();
    rmSync(folder, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('the tab state is saved by a task and read back byte for byte', async () => {
  const app = await startApp();
  try {
    assert.deepEqual(await app.bridge('load_tabs_state'), { ok: null });
    const tabs = '{"tabs":[{"id":"projects","title":"Proje\u00e7ts \ud83c\udfb5"}],"active":"projects"}';
    assert.deepEqual(await app.bridge('save_tabs_state', { tabs }), { ok: null });
    assert.equal(readFileSync(join(app.home, '.local/state/com.tombrefi.nubo/tabs.json'), 'utf8'), tabs);
    assert.deepEqual(await app.bridge('load_tabs_state'), { ok: tabs });
  } finally {
    await app.close();
  }
});
