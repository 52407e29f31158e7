// Start-up failures end the process with exit code 101 and one line on stderr.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { repoRoot } from './webdriver.mjs';

test('without a display the program ends with 101 and says why', () => {
  const home = mkdtempSync(join(tmpdir(), 'nubo-nodisplay-'));
  try {
    const env = { PATH: process.env.PATH, HOME: home };
    const run = spawnSync(join(repoRoot, 'build', 'nubo'), [], { env, encoding: 'utf8', timeout: 20000 });
    assert.equal(run.status, 101);
    assert.match(run.stderr, /error while running application/);
  } finally {
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('an application data folder that cannot be made stops start-up', { skip: !process.env.DISPLAY && 'needs a display' }, () => {
  const home = mkdtempSync(join(tmpdir(), 'nubo-badhome-'));
  try {
    mkdirSync(join(home, '.local'));
    writeFileSync(join(home, '.local', 'share'), 'a file where a folder belongs');
    const env = { PATH: process.env.PATH, HOME: home, DISPLAY: process.env.DISPLAY };
    if (process.env.XAUTHORITY) env.XAUTHORITY = process.env.XAUTHORITY;
    const run = spawnSync(join(repoRoot, 'build', 'nubo'), [], { env, encoding: 'utf8', timeout: 20000 });
    assert.equal(run.status, 101);
    assert.match(run.stderr, /Failed to setup app: error encountered during setup hook: Not a directory \(os error 20\)/);
  } finally {
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});
