// The bridge and the local-file scheme under attack in the real window: frames
// of other origins, calls without the page's token, bad messages, and files
// that are not plain files or lie outside the allowed folders.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { startApp } from './webdriver.mjs';

const refusal = { error: "the bridge answers only the application's own page" };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// What a hostile frame runs: two calls through the bridge, with whatever token
// it can find, each outcome posted up to the top frame.
const frameScript = `
  const report = (name, outcome) => top.postMessage({ frame: FRAME, name, outcome }, '*');
  let token;
  try { token = window.__nuboBridgeToken ?? top.__nuboBridgeToken; } catch (e) { token = undefined; }
  const ipc = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
  for (const [name, cmd, args] of [['config', 'load_config', {}],
                                   ['file', 'plugin:fs|read_text_file', { path: HOME_FILE }]]) {
    if (!ipc) { report(name, 'no bridge'); continue; }
    ipc.postMessage(JSON.stringify({ cmd, args, token }))
      .then((reply) => report(name, JSON.parse(reply)), (e) => report(name, 'thrown: ' + e));
  }`;

let app;
let server;
let secretFile;
before(async () => {
  app = await startApp();
  await app.waitFor("return document.querySelector('[data-testid=setup-wizard]') !== null");
  secretFile = join(app.home, 'secret.txt');
  writeFileSync(secretFile, 'only for the page');
  const page = (frame) =>
    `<script>const FRAME = '${frame}'; const HOME_FILE = ${JSON.stringify(secretFile)};${frameScript}</script>`;
  server = createServer((request, response) => {
    response.setHeader('content-type', 'text/html');
    if (request.url !== '/blob') {
      response.end(page('http'));
      return;
    }
    // A blob made by a page of another origin, shown in a frame of its own.
    response.end(`<body><script>const inner = document.createElement('iframe');
      inner.src = URL.createObjectURL(new Blob([${JSON.stringify(page('blob')).replaceAll('</', '<\\/')}],
        { type: 'text/html' }));
      document.body.append(inner);</script></body>`);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
});
after(async () => {
  server?.close();
  await app?.close();
});

test('frames of other origins are refused; only the top frame with its token is answered', async () => {
  const script = (frame) =>
    `<script>const FRAME = '${frame}'; const HOME_FILE = ${JSON.stringify(secretFile)};${frameScript}</script>`;
  const outcomes = await app.executeAsync(`const done = arguments[arguments.length - 1];
    const [port, data, srcdoc] = arguments;
    const seen = [];
    window.addEventListener('message', (event) => {
      if (!event.data || !event.data.frame) return;
      seen.push(event.data);
      if (seen.length === 8) done(seen);
    });
    const add = (setup) => { const frame = document.createElement('iframe'); setup(frame); document.body.append(frame); };
    add((f) => { f.src = 'http://127.0.0.1:' + port + '/'; });
    add((f) => { f.src = 'data:text/html,' + encodeURIComponent(data); });
    // A blob made by the page itself would be the page's own; this one is another origin's.
    add((f) => { f.src = 'http://127.0.0.1:' + port + '/blob'; });
    add((f) => { f.sandbox = 'allow-scripts'; f.srcdoc = srcdoc; });
    setTimeout(() => done(seen), 10000);`,
  [server.address().port, script('data'), script('srcdoc')]);
  const byFrame = {};
  for (const { frame, name, outcome } of outcomes) byFrame[`${frame} ${name}`] = outcome;
  // Our page never navigates to another origin, frames included: none of them even loads.
  assert.deepEqual(byFrame, {});

  // The top frame itself, without the token or with a wrong one.
  const topWithout = await app.executeAsync(`const done = arguments[arguments.length - 1];
    const ipc = window.webkit.messageHandlers.ipc;
    Promise.all([
      ipc.postMessage(JSON.stringify({ cmd: 'load_config', args: {} })),
      ipc.postMessage(JSON.stringify({ cmd: 'load_config', args: {}, token: 'f'.repeat(64) })),
      ipc.postMessage(JSON.stringify({ cmd: 'load_config', args: {}, token: 7 })),
    ]).then((replies) => done(replies.map((r) => JSON.parse(r))));`);
  assert.deepEqual(topWithout, [refusal, refusal, refusal]);
  assert.equal((await app.bridge('load_config')).ok.setup_complete, false);
});

test('a record reaches the page as the envelope text, its keys in the back end order', async () => {
  const text = await app.bridgeText('load_config');
  assert.equal(typeof text, 'string');
  assert.match(text, /^\{"ok":\{"library_path":/);
  const keys = await app.executeAsync(`const done = arguments[arguments.length - 1];
    window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd: 'load_config', args: {}, token: window.__nuboBridgeToken }))
      .then((reply) => done(Object.keys(JSON.parse(reply).ok)));`);
  assert.deepEqual(keys, ['library_path', 'database_path', 'ffmpeg_path', 'setup_complete']);
});

test('bad messages get a clear error and the program keeps answering', async () => {
  const deep = await app.executeAsync(`const done = arguments[arguments.length - 1];
    const text = '{"cmd":"load_config","token":' + JSON.stringify(window.__nuboBridgeToken) + ',"args":{"x":' +
      '['.repeat(100000) + ']'.repeat(100000) + '}}';
    window.webkit.messageHandlers.ipc.postMessage(text).then((r) => done(JSON.parse(r)));`);
  assert.deepEqual(deep, { error: 'invalid arguments: nesting deeper than 256 levels' });

  // A NUL after a complete call no longer cuts the message down to that call.
  const withNul = await app.executeAsync(`const done = arguments[arguments.length - 1];
    const text = JSON.stringify({ cmd: 'load_config', args: {}, token: window.__nuboBridgeToken }) + '\\u0000 and more';
    window.webkit.messageHandlers.ipc.postMessage(text).then((r) => done(JSON.parse(r)));`);
  assert.deepEqual(withNul, { error: "cannot read the page's call: it holds a NUL byte" });

  assert.deepEqual(await app.bridge('plugin:dialog|message', { message: 5 }),
    { error: 'invalid arguments for plugin:dialog|message: invalid type: integer `5`, expected a string' });

  const pipe = join(app.home, 'pipe');
  execFileSync('mkfifo', [pipe]);
  assert.deepEqual(await app.bridge('plugin:fs|read_text_file', { path: pipe }),
    { error: `cannot read ${pipe}: not a regular file` });
  assert.equal((await app.bridge('plugin:app|version')).ok, '0.4.4');
});

test('the help window opens from the page without harm to the program', async () => {
  // The options the splash's "Find us online" link sends.
  const reply = await app.bridge('plugin:webview|create_webview_window', {
    options: { label: 'nubo-documentation', title: 'Nubo Documentation', url: 'about:blank',
      width: 555, height: 777, visible: true, center: true },
  });
  assert.deepEqual(reply, { ok: null });
  assert.ok(await windowNamed('^Nubo Documentation$'));
  assert.equal((await app.bridge('plugin:app|version')).ok, '0.4.4');
});

// Waits for a window without blocking this process, which must still carry the driver's replies.
async function windowNamed(pattern) {
  for (let tries = 0; tries < 100; tries += 1) {
    try {
      // The newest visible one: an earlier window of the same name may still exist, hidden.
      return execFileSync('xdotool', ['search', '--onlyvisible', '--name', pattern], { encoding: 'utf8' }).trim().split('\n').at(-1);
    } catch {
      await sleep(100);
    }
  }
  throw new Error(`no window named ${pattern}`);
}

async function fetchAsset(path) {
  return app.executeAsync(`const done = arguments[arguments.length - 1];
    const started = Date.now();
    fetch('asset://localhost/' + encodeURIComponent(arguments[0]))
      .then((r) => r.text().then((t) => done({ status: r.status, body: t.slice(0, 40), ms: Date.now() - started })))
      .catch((e) => done({ failed: String(e) }));`, [path]);
}

test('local files load only from the allowed folders and the files the user picked', async () => {
  const outside = mkdtempSync(join(tmpdir(), 'nubo-e2e-picked-'));
  try {
    const picked = join(outside, 'cover.txt');
    writeFileSync(picked, 'picked by the user');
    mkdirSync(join(app.home, 'art'), { recursive: true });
    writeFileSync(join(app.home, 'art', 'a.txt'), 'in home');
    execFileSync('mkfifo', [join(app.home, 'art', 'pipe.wav')]);
    const data = join(app.home, '.local/share/com.tombrefi.nubo');
    mkdirSync(data, { recursive: true });
    writeFileSync(join(data, 'a.txt'), 'in the data folder');

    const statuses = {};
    for (const path of ['/etc/hostname', '/proc/self/environ', picked, join(app.home, 'art', 'a.txt'),
      join(data, 'a.txt'), '/dev/zero', join(app.home, 'art', 'pipe.wav'), join(app.home, 'art')]) {
      const answer = await fetchAsset(path);
      statuses[path] = answer.status;
      assert.ok(answer.ms < 3000, `${path} took ${answer.ms} ms`);
    }
    // The home folder as such is not served: only the library, the data folder and what the user picked.
    assert.deepEqual(statuses, {
      '/etc/hostname': 403, '/proc/self/environ': 403, [picked]: 403, [join(app.home, 'art', 'a.txt')]: 403,
      [join(data, 'a.txt')]: 200, '/dev/zero': 404, [join(app.home, 'art', 'pipe.wav')]: 404, [join(app.home, 'art')]: 404,
    });

    // Picked in the real file dialog, the file loads.
    const choice = app.executeAsync(`const done = arguments[arguments.length - 1];
      window.webkit.messageHandlers.ipc
        .postMessage(JSON.stringify({ cmd: 'plugin:dialog|open', args: { options: {} }, token: window.__nuboBridgeToken }))
        .then((r) => done(JSON.parse(r)));`);
    const dialog = await windowNamed('^Open File$');
    // Mapped is not yet ready for keys: the dialog fills itself in first.
    await sleep(1000);
    execFileSync('xdotool', ['windowfocus', '--sync', dialog]);
    execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+l']);
    await sleep(300);
    execFileSync('xdotool', ['type', '--delay', '5', picked]);
    await sleep(300);
    execFileSync('xdotool', ['key', 'Return']);
    assert.deepEqual(await choice, { ok: picked });
    const after = await fetchAsset(picked);
    assert.deepEqual([after.status, after.body], [200, 'picked by the user']);
  } finally {
    rmSync(outside, { recursive: true, force: true, maxRetries: 10 });
  }
});
