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

test('a first start on an empty home replaces the splash with the setup wizard', async () => {
  await app.waitFor("return document.querySelector('[data-testid=setup-wizard]') !== null");
  const heading = await app.execute("return document.querySelector('[data-testid=setup-wizard] h1').textContent");
  assert.equal(heading, 'Welcome to Nubo');
  const splashLeft = await app.execute("return document.body.innerText.includes('Loading')");
  assert.equal(splashLeft, false);
  const helpNoteLeft = await app.execute("return document.getElementById('help-link') !== null");
  assert.equal(helpNoteLeft, false);
});

// Computed colours of the page in each token set, and a screenshot of each to look at.
test('the design tokens colour the page in light and in dark', async () => {
  await app.waitFor("return document.querySelector('[data-testid=setup-wizard]') !== null");
  await new Promise((r) => setTimeout(r, 2600)); // let the root's fade-in finish
  const colours = `const body = getComputedStyle(document.body);
    return [body.backgroundColor, body.color, body.fontSize, body.userSelect || body.webkitUserSelect];`;
  const sets = [
    ['light', false, ['rgb(255, 255, 255)', 'rgb(2, 8, 23)', '13px', 'none']],
    ['dark', true, ['rgb(2, 8, 23)', 'rgb(248, 250, 252)', '13px', 'none']],
  ];
  for (const [name, dark, expected] of sets) {
    await app.execute(`document.documentElement.classList.toggle('dark', ${dark}); return true;`);
    assert.deepEqual(await app.execute(colours), expected, name);
    await new Promise((r) => setTimeout(r, 300)); // a repaint before the picture
    const png = Buffer.from(await app.screenshot(), 'base64');
    writeFileSync(join(repoRoot, 'build', `e2e-window-${name}.png`), png);
    assert.ok(png.length > 1000);
  }
  await app.execute("document.documentElement.classList.remove('dark'); return true;");
});

test('the pointer is the arrow except over text entry and selectable text', async () => {
  const cursors = await app.execute(`
    const probe = document.createElement('div');
    probe.innerHTML = '<button style="cursor:pointer">b</button><input><p class="selectable-text"><span>s</span></p>';
    document.body.appendChild(probe);
    const cursorOf = (selector) => getComputedStyle(probe.querySelector(selector)).cursor;
    const result = [cursorOf('button'), cursorOf('input'), cursorOf('span')];
    probe.remove();
    return result;`);
  assert.deepEqual(cursors, ['default', 'auto', 'text']);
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
