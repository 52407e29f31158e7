// The window stays on our page whatever is dropped on it or asked of it, its
// local files answer only our page, and a second start hands over to the
// first. The real window under Xvfb, a real drag from another program's
// window, a real HTTP server on loopback, and the system's opener set to a
// script that writes down what it was given.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { clickAt, dragBy, mainWindow, screenCentreOf } from './desktop.mjs';
import { sleep } from './page-driver.mjs';
import { appBinary, homeWithLibrary, repoRoot, startApp } from './webdriver.mjs';

const linkSource = join(repoRoot, 'build', 'nubo-e2e-link-source');
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();

let app;
let home;
let library;
let server;
let base;
const served = [];

// The user's default program for web, mail and telephone links: a script that
// writes each link it is given on a line of opened.txt.
function installRecordingOpener(folder) {
  const script = join(folder, 'record-link.sh');
  writeFileSync(script, `#!/bin/sh\necho "$1" >> '${join(folder, 'opened.txt')}'\n`, { mode: 0o755 });
  const applications = join(folder, '.local/share/applications');
  mkdirSync(applications, { recursive: true });
  const schemes = ['http', 'https', 'mailto', 'tel'].map((s) => `x-scheme-handler/${s}`);
  writeFileSync(join(applications, 'record-link.desktop'),
    `[Desktop Entry]\nType=Application\nName=Record link\nExec=${script} %u\nMimeType=${schemes.join(';')};\n`);
  mkdirSync(join(folder, '.config'), { recursive: true });
  writeFileSync(join(folder, '.config/mimeapps.list'),
    `[Default Applications]\n${schemes.map((s) => `${s}=record-link.desktop`).join('\n')}\n`);
}

const opened = () => (existsSync(join(home, 'opened.txt')) ? readFileSync(join(home, 'opened.txt'), 'utf8') : '');
const location = () => app.execute('return location.href');

// Waits until the host has refused a navigation to `address` (or gives up).
async function refusal(address) {
  for (let waited = 0; waited < 10000; waited += 100) {
    if (app.log().includes(`navigation refused: ${address}`)) return true;
    await sleep(100);
  }
  return false;
}

before(async () => {
  ({ home, library } = homeWithLibrary('nubo-e2e-window-'));
  installRecordingOpener(home);
  server = createServer((request, response) => {
    served.push(request.url);
    response.setHeader('content-type', 'text/html');
    response.end(`<script>
      fetch('asset://localhost/' + encodeURIComponent(${JSON.stringify(join(library, 'note.txt'))}))
        .then((r) => r.text()).then((t) => top.postMessage({ read: t }, '*'),
                                    (e) => top.postMessage({ refused: String(e) }, '*'));
    </script>`);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  base = `http://127.0.0.1:${server.address().port}`;
  app = await startApp({ home });
  await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null");
});
after(async () => {
  server?.close();
  await app?.close();
});

test('location changes, form posts and window.open leave the window on our page', async () => {
  const start = await location();
  assert.match(start, /^app:\/\/localhost\//);

  await app.execute(`location.href = arguments[0]`, [`${base}/location`]);
  assert.ok(await refusal(`${base}/location`));
  await app.execute(`const form = document.createElement('form');
    form.method = 'post'; form.action = arguments[0];
    document.body.append(form); form.submit();`, [`${base}/form`]);
  assert.ok(await refusal(`${base}/form`));
  assert.equal(await app.execute(`return window.open(arguments[0])`, [`${base}/popup`]), null);
  await sleep(500);

  assert.equal(await location(), start);
  assert.deepEqual(served, []);
  assert.equal(opened(), '');
  assert.equal((await app.bridge('plugin:app|version')).ok, '0.4.4');
});

test('a link the user clicks opens in the system opener, and the window stays', async () => {
  const start = await location();
  await app.execute(`const link = document.createElement('a');
    link.id = 'outside-link'; link.href = 'https://nubo.example.com/docs'; link.textContent = 'Docs';
    link.style = 'position:fixed;left:300px;top:300px;z-index:99999;padding:10px;background:#fff';
    document.body.append(link);`);
  const { x, y } = await screenCentreOf(app, '#outside-link');
  clickAt(x, y);
  for (let waited = 0; waited < 10000 && opened() === ''; waited += 100) await sleep(100);
  assert.equal(opened(), 'https://nubo.example.com/docs\n');
  assert.equal(await location(), start);
  await app.execute(`document.getElementById('outside-link').remove()`);
});

// Starts the helper window that offers `link` to drag; gives its process and window.
async function linkSourceWindow(link) {
  const source = spawn(linkSource, [link], { stdio: 'ignore' });
  for (let tries = 0; tries < 100; tries += 1) {
    try {
      return { source, window: xdotool('search', '--onlyvisible', '--name', '^Nubo link source$') };
    } catch {
      await sleep(100);
    }
  }
  source.kill();
  throw new Error('the link source window did not appear');
}

test('a web link or a file dragged from another window and dropped on ours is refused', async () => {
  const start = await location();
  for (const dropped of [`${base}/dropped`, `file://${join(library, 'dropped.txt')}`]) {
    writeFileSync(join(library, 'dropped.txt'), 'a file');
    const { source, window } = await linkSourceWindow(dropped);
    try {
      const geometry = xdotool('getwindowgeometry', '--shell', window);
      const value = (name) => Number(new RegExp(`${name}=(\\d+)`).exec(geometry)[1]);
      const from = { x: value('X') + Math.round(value('WIDTH') / 2), y: value('Y') + Math.round(value('HEIGHT') / 2) };
      const target = await screenCentreOf(app, '[data-testid=app-frame]');
      await dragBy(from, target.x + 150 - from.x, target.y - from.y, 20);
      // A web link asks to navigate and is refused; a file may not even ask. Either way nothing changes.
      if (dropped.startsWith('http')) assert.ok(await refusal(dropped), `the drop of ${dropped} was refused`);
      else await sleep(2000);
    } finally {
      source.kill();
    }
    assert.equal(await location(), start);
  }
  assert.deepEqual(served, []);
  assert.ok(!opened().includes('dropped'));
});

test('local files answer only our page, for the library and the data folder', async () => {
  writeFileSync(join(library, 'note.txt'), 'in the library');
  mkdirSync(join(home, '.ssh'), { recursive: true });
  writeFileSync(join(home, '.ssh', 'id_rsa'), 'private key');
  const config = join(home, '.local/share/com.tombrefi.nubo/config.json');
  const fetchAsset = (path) => app.executeAsync(`const done = arguments[arguments.length - 1];
    fetch('asset://localhost/' + encodeURIComponent(arguments[0]))
      .then((r) => r.text().then((t) => done({ status: r.status, body: t.slice(0, 14) })))
      .catch((e) => done({ failed: String(e) }));`, [path]);
  assert.deepEqual(await fetchAsset(join(library, 'note.txt')),
    { status: 200, body: 'in the library' });
  assert.equal((await fetchAsset(config)).status, 200);
  assert.equal((await fetchAsset(join(home, '.ssh', 'id_rsa'))).status, 403);
  assert.equal((await fetchAsset('/etc/passwd')).status, 403);

  // A frame of another origin is not even loaded into our page, so it reads nothing.
  const outcome = await app.executeAsync(`const done = arguments[arguments.length - 1];
    window.addEventListener('message', (event) => done(event.data));
    const frame = document.createElement('iframe');
    frame.src = arguments[0];
    document.body.append(frame);
    setTimeout(() => done({ timedOut: true }), 5000);`, [`${base}/frame`]);
  assert.deepEqual(outcome, { timedOut: true });
  assert.ok(await refusal(`${base}/frame`));
  assert.ok(!served.includes('/frame'));
});

test('a second start presents the first window and ends without touching the library', async () => {
  // A backup copy in progress, as the first instance's backup would leave it.
  const inProgress = join(library, '..nubo.db.Ab12Cd');
  writeFileSync(inProgress, 'copy in progress');
  const { source, window: other } = await linkSourceWindow('https://nubo.example.com/');
  try {
    xdotool('windowfocus', '--sync', other);
    assert.equal(xdotool('getwindowfocus'), other);

    const env = { ...process.env, HOME: home };
    for (const name of ['XDG_DATA_HOME', 'XDG_STATE_HOME', 'XDG_CONFIG_HOME']) delete env[name];
    const second = spawn(appBinary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let said = '';
    second.stderr.on('data', (chunk) => { said += chunk; });
    const code = await new Promise((done) => second.once('exit', done));
    assert.equal(code, 0);
    assert.match(said, /Nubo is already running; its window was brought to the front\./);
    for (let waited = 0; waited < 5000 && !app.log().includes('window presented'); waited += 100) await sleep(100);
    assert.match(app.log(), /nubo-e2e: window presented for another start/);
    assert.equal(xdotool('getwindowfocus'), mainWindow());
  } finally {
    source.kill();
  }
  assert.equal(readFileSync(inProgress, 'utf8'), 'copy in progress');
  assert.equal((await app.bridge('plugin:app|version')).ok, '0.4.4');
});
