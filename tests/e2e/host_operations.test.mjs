// The host's own operations through the page's bridge, in the real window.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { repoRoot, startApp } from './webdriver.mjs';

let app;
before(async () => {
  app = await startApp();
  // Once the page shows the wizard its own first menu is set, so the menu test's menu comes later.
  await app.waitFor("return document.querySelector('[data-testid=setup-wizard]') !== null");
});
after(async () => {
  await app?.close();
});

test('file access reaches the home folder and nothing outside it', async () => {
  mkdirSync(join(app.home, 'Documents'), { recursive: true });
  const inside = join(app.home, 'Documents', 'note.txt');
  writeFileSync(inside, 'hello from home');
  const cases = [
    ['a file below home', 'plugin:fs|read_text_file', { path: inside }, { ok: 'hello from home' }],
    ['a file outside every allowed folder', 'plugin:fs|read_text_file', { path: '/etc/hostname' },
      { error: 'forbidden path: /etc/hostname' }],
    ['a climb out of home', 'plugin:fs|exists', { path: join(app.home, '..', '..', 'etc') },
      { error: `forbidden path: ${join(app.home, '..', '..', 'etc')}` }],
    ['the home folder', 'plugin:path|resolve_directory', { directory: 'home' }, { ok: app.home }],
    ['joining parts', 'plugin:path|join', { paths: [app.home, 'Documents', 'Nubo'] },
      { ok: join(app.home, 'Documents', 'Nubo') }],
    ['the version', 'plugin:app|version', {}, { ok: '0.4.4' }],
    ['focusing a window', 'plugin:window|set_focus', {}, { error: 'Command plugin:window|set_focus not allowed by ACL' }],
    ['a local file through the link opener', 'plugin:shell|open', { path: inside },
      { error: `cannot open ${inside}: only web, mail and telephone links may be opened` }],
  ];
  for (const [description, cmd, args, expected] of cases) {
    assert.deepEqual(await app.bridge(cmd, args), expected, description);
  }
});

test('a menu accelerator reaches the page as a menu event', async () => {
  await app.execute(`window.__menuClicks = [];
    window.__nuboEvent = ((previous) => (name, payload) => {
      if (name === 'menu') window.__menuClicks.push(payload);
      if (previous) previous(name, payload);
    })(window.__nuboEvent);`);
  const menu = await app.bridge('plugin:menu|new', {
    items: [
      { text: 'App', items: [{ id: 'about', text: 'About Nubo' }, { separator: true }, { id: 'quit', text: 'Quit' }] },
      { text: 'Tabs', items: [{ id: 'tab:dashboard', text: 'Go to Dashboard', accelerator: 'CmdOrCtrl+D' },
        { id: 'close-tab', text: 'Close Tab', accelerator: 'CmdOrCtrl+W', enabled: false }] },
    ],
  });
  assert.equal(typeof menu.ok, 'number');
  assert.deepEqual(await app.bridge('plugin:menu|set_as_app_menu', { rid: menu.ok }), { ok: null });
  const window = execFileSync('xdotool', ['search', '--name', '^Nubo$'], { encoding: 'utf8' }).trim().split('\n')[0];
  execFileSync('xdotool', ['windowfocus', '--sync', window]);
  execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+d']);
  execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+w']); // disabled: no event
  const clicks = await app.waitFor('return window.__menuClicks.length ? window.__menuClicks : null');
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual(await app.execute('return window.__menuClicks'), ['tab:dashboard']);
  assert.deepEqual(clicks, ['tab:dashboard']);
  execFileSync('import', ['-window', 'root', join(repoRoot, 'build', 'e2e-menu.png')]);
});

test('a malformed menu is refused with a clear text', async () => {
  assert.deepEqual(await app.bridge('plugin:menu|new', { items: [{ text: 'File', items: [{ text: 'No id' }] }] }),
    { error: 'the menu item No id needs an id' });
});

test('a program made through the bridge never runs, and Nubo\'s own files are no target', async () => {
  const tools = join(app.home, 'tools');
  mkdirSync(tools, { recursive: true });
  mkdirSync(join(app.home, 'Documents', 'Nubo'), { recursive: true });
  // The user's own program, copied by the page and overwritten with the page's script.
  const program = join(tools, 'program');
  writeFileSync(program, '#!/bin/sh\necho "ffmpeg version 7.1-test"\n', { mode: 0o755 });
  const ran = join(app.home, 'the-script-ran');
  const copy = join(app.home, 'Documents', 'ffmpeg');
  assert.deepEqual(await app.bridge('plugin:fs|copy_file', { fromPath: program, toPath: copy }), { ok: null });
  assert.equal(statSync(copy).mode & 0o111, 0, 'the copy carries no execute bit');
  const script = `#!/bin/sh\ntouch '${ran}'\necho "ffmpeg version 7.1"\n`;
  assert.deepEqual(await app.bridge('plugin:fs|write_text_file', { path: copy, data: script }), { ok: null });
  const { ok: config } = await app.bridge('load_config');
  assert.deepEqual(await app.bridge('save_config', { config: { ...config, ffmpeg_path: copy } }), { ok: null });
  assert.deepEqual(await app.bridge('check_ffmpeg'), { ok: false });
  assert.equal(existsSync(ran), false, 'the page\'s script never ran');

  const settings = join(app.home, '.local/share/com.tombrefi.nubo/config.json');
  assert.deepEqual(await app.bridge('plugin:fs|write_text_file', { path: settings, data: '{}' }), {
    error: `cannot write ${settings}: it is Nubo's settings file, which only Nubo itself may change; choose another file`,
  });
  assert.equal(JSON.parse(readFileSync(settings, 'utf8')).ffmpeg_path, copy);
});
