// The real window under Xvfb: title, size, the page drawn, and calls through the bridge.

import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { repoRoot, startApp } from './webdriver.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.close();
});

test('opens one window titled Nubo at 1024 x 600', async () => {
  assert.equal(await app.title(), 'Nubo');
  const rect = await app.windowRect();
  assert.equal(rect.width, 1024);
  assert.equal(rect.height, 600);
});

test('the script draws the application over the splash', async () => {
  await app.waitFor("return document.querySelector('[data-testid=app-ready]') !== null");
  const splashLeft = await app.execute("return document.body.innerText.includes('Loading')");
  assert.equal(splashLeft, false);
  await new Promise((r) => setTimeout(r, 2600)); // let the root's fade-in finish
  const png = Buffer.from(await app.screenshot(), 'base64');
  writeFileSync(join(repoRoot, 'build', 'e2e-window.png'), png);
  assert.ok(png.length > 1000);
});

test('the setup hook created the application data folder', () => {
  assert.ok(existsSync(join(app.home, '.local/share/com.tombrefi.nubo')));
});

test('calls through the bridge come back as values or error texts', async () => {
  const cases = [
    ['an unknown command', 'get_projectz', {}, { error: 'Command get_projectz not found' }],
    ['a command name with another case', 'Get_projects', {}, { error: 'Command Get_projects not found' }],
    ['a granted host query', 'plugin:app|version', {}, { ok: '0.4.4' }],
    ['a host operation the table refuses', 'plugin:window|close', {},
      { error: 'Command plugin:window|close not allowed by ACL' }],
  ];
  for (const [description, cmd, args, expected] of cases) {
    assert.deepEqual(await app.bridge(cmd, args), expected, description);
  }
});
