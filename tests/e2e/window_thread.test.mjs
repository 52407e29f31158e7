// The window's thread stays free: while a command or a file read is slow, the
// window still answers; calls keep their order; big reads and streams keep the
// application's memory bounded.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { appProcessOf, homeWithLibrary, replyText, startApp } from './webdriver.mjs';

const MiB = 1024 * 1024;
let app;
let home;
let library;

const statusMiB = (pid, field) =>
  Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'))[1]) / 1024;

// The growth of the process's resident size over what it holds now, while `run` runs.
async function peakGrowthMiB(pid, run) {
  writeFileSync(`/proc/${pid}/clear_refs`, '5');
  const before = statusMiB(pid, 'VmRSS');
  const result = await run();
  return { growth: statusMiB(pid, 'VmHWM') - before, result };
}

before(async () => {
  ({ home, library } = homeWithLibrary('nubo-e2e-window-thread-'));
  app = await startApp({ home });
  await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null", { timeoutMs: 30000 });
  // The forty streams move 1.4 GiB, paced by round trips to the page: two minutes on a busy
  // machine. A script that hangs is still named well before the runner ends the file.
  await app.command('POST', '/timeouts', { script: 270000 });
});

after(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

test('the window answers while a command waits for a library another program holds locked', async () => {
  // Another program's write transaction: a writing command waits for it (up to the busy time-out).
  const holder = spawn('python3', ['-c', `
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute('BEGIN EXCLUSIVE')
print('locked', flush=True)
time.sleep(2.5)
db.execute('ROLLBACK')
`, join(library, '.nubo.db')], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    holder.stdout.once('data', resolve);
    holder.once('exit', () => reject(new Error('the lock holder ended early')));
  });
  try {
    const result = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      const call = (cmd, args) => window.webkit.messageHandlers.ipc
        .postMessage(JSON.stringify({ cmd, args, token: window.__nuboBridgeToken })).then(JSON.parse);
      const order = [];
      const start = performance.now();
      const slow = call('create_artist', { name: 'Waited' }).then((reply) => {
        order.push('create_artist');
        return { reply, ms: performance.now() - start };
      });
      // A window operation runs on the GTK thread; it answers only when that thread is free.
      const pings = [];
      const ping = async () => {
        const sent = performance.now();
        await call('plugin:window|is_maximized', {});
        pings.push(performance.now() - sent);
        order.push('window');
      };
      (async () => {
        await ping();
        await new Promise((r) => setTimeout(r, 300));
        await ping();
        const created = await slow;
        done({ order, pings, created });
      })();`);
    assert.ok(result.created.reply.ok, JSON.stringify(result.created));
    assert.ok(result.created.ms > 1500, `the command did not wait for the lock: ${JSON.stringify(result)}`);
    assert.deepEqual(result.order, ['window', 'window', 'create_artist'], JSON.stringify(result));
    // Generous: the bound only tells a free thread from one held for the whole wait.
    for (const ms of result.pings) assert.ok(ms < 1000, `the window took ${ms} ms to answer: ${JSON.stringify(result)}`);
  } finally {
    holder.kill();
  }
});

test('calls sent without waiting are answered in the order they were sent', async () => {
  const result = await app.executeAsync(`
    const done = arguments[arguments.length - 1];
    const call = (cmd, args) => window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd, args, token: window.__nuboBridgeToken })).then(JSON.parse);
    const names = ['Order A', 'Order B', 'Order C'];
    const creates = names.map((name) => call('create_artist', { name }));
    const listed = call('get_artists', {});
    const folder = call('plugin:path|resolve_directory', { directory: 'home' });
    Promise.all([...creates, listed, folder]).then((replies) => done({
      created: replies.slice(0, 3).map((r) => r.ok?.name ?? r.error),
      listed: replies[3].ok.map((a) => a.name),
      folder: replies[4].ok,
    }));`);
  assert.deepEqual(result.created, ['Order A', 'Order B', 'Order C']);
  for (const name of result.created) assert.ok(result.listed.includes(name), JSON.stringify(result));
  assert.equal(result.folder, home);
});

test('read_file at its limit comes back whole in base64, in little more memory than the file', async () => {
  const file = join(home, 'cover.bin');
  const bytes = Buffer.alloc(4 * MiB);
  for (let i = 0; i < bytes.length; i += 1) bytes[i] = (i * 131 + (i >> 12)) & 0xFF;
  writeFileSync(file, bytes);
  const pid = appProcessOf(home);
  const { growth, result } = await peakGrowthMiB(pid, () => app.executeAsync(`
    const [path] = arguments;
    const done = arguments[arguments.length - 1];
    window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd: 'plugin:fs|read_file', args: { path }, token: window.__nuboBridgeToken }))
      .then(${replyText}).then((raw) => {
        const reply = JSON.parse(raw);
        if (typeof reply.ok !== 'string') return done({ reply: raw.slice(0, 200) });
        const binary = atob(reply.ok);
        let sum = 0;
        for (let i = 0; i < binary.length; i += 1) sum = (sum * 31 + binary.charCodeAt(i)) >>> 0;
        done({ length: binary.length, sum });
      });`, [file]));
  let sum = 0;
  for (const byte of bytes) sum = (sum * 31 + byte) >>> 0;
  assert.deepEqual(result, { length: bytes.length, sum });
  // Generous: a list of numbers took about 45 times the file.
  assert.ok(growth < 8 * 4, `the application grew by ${growth.toFixed(1)} MiB for a 4 MiB file`);
});

test('a large reply is fetched in parts from where the host kept it, and only once', async () => {
  // Past the size handed over in one piece; characters of every width, so parts end inside
  // characters.
  const file = join(home, 'long.txt');
  const line = 'Grüße, 東京 🎵 — "quoted" \\ back\n';
  const text = line.repeat(Math.ceil((5 * MiB) / Buffer.byteLength(line)));
  writeFileSync(file, text);
  const result = await app.executeAsync(`
    const [path] = arguments;
    const done = arguments[arguments.length - 1];
    const call = (cmd, args) => window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd, args, token: window.__nuboBridgeToken }));
    (async () => {
      const handed = JSON.parse(await call('plugin:fs|read_text_file', { path }));
      const statuses = [];
      const pieces = [];
      for (let part = 0; part < handed.parts; part += 1) {
        const response = await fetch(handed.fetch + '/' + part);
        statuses.push(response.status);
        pieces.push(new Uint8Array(await response.arrayBuffer()));
      }
      const whole = new Uint8Array(pieces.reduce((size, piece) => size + piece.length, 0));
      pieces.reduce((at, piece) => { whole.set(piece, at); return at + piece.length; }, 0);
      const again = await fetch(handed.fetch + '/0');
      const unknown = await fetch('/.reply/' + '0'.repeat(32) + '/0');
      done({ keys: Object.keys(handed), parts: handed.parts, statuses, sizes: pieces.map((p) => p.length),
        firstAsSent: handed.first === new TextDecoder('utf-8', { fatal: true }).decode(pieces[0]),
        again: again.status, unknown: unknown.status, text: JSON.parse(new TextDecoder().decode(whole)).ok });
    })().catch((e) => done({ thrown: String(e) }));`, [file]);
  assert.equal(result.thrown, undefined, result.thrown);
  assert.deepEqual(result.keys, ['fetch', 'parts', 'first']);
  // The envelope holds the first part as text: the same, ending on a whole character.
  assert.equal(result.firstAsSent, true);
  const replySize = Buffer.byteLength(JSON.stringify({ ok: text }));
  // A short first part, then parts of one size but the last, each far below the whole.
  const [firstSize, partSize] = result.sizes;
  assert.ok(result.parts > 2 && firstSize < partSize && partSize <= MiB, JSON.stringify(result.sizes));
  assert.equal(result.parts, 1 + Math.ceil((replySize - firstSize) / partSize));
  assert.deepEqual(result.sizes.slice(1, -1), Array(result.parts - 2).fill(partSize));
  assert.deepEqual(result.statuses, Array(result.parts).fill(200));
  assert.equal(result.sizes.reduce((a, b) => a + b, 0), replySize);
  assert.equal(result.text, text);
  // Once the last part is given, the reply is gone.
  assert.deepEqual([result.again, result.unknown], [404, 404]);
});

test('read_text_file refuses a file above its limit before reading it', async () => {
  const file = join(home, 'huge.nubo-scheme.json');
  writeFileSync(file, '');
  truncateSync(file, 400 * MiB);
  const reply = await app.bridge('plugin:fs|read_text_file', { path: file });
  assert.deepEqual(reply, {
    error: `cannot read ${file}: the file is larger than 16 MiB, the most this operation reads`,
  });
});

test('forty streams of a large file at once keep the application small and each gets its range', async () => {
  const folder = join(library, 'projects', 'big');
  mkdirSync(folder, { recursive: true });
  const file = join(folder, 'long.wav');
  // 64 MiB with a marker every MiB, so any range can be checked.
  writeFileSync(file, '');
  truncateSync(file, 64 * MiB);
  const marks = Buffer.alloc(8);
  const { openSync, writeSync, closeSync } = await import('node:fs');
  const fd = openSync(file, 'r+');
  for (let mib = 0; mib < 64; mib += 1) {
    marks.writeUInt32BE(mib, 0);
    marks.writeUInt32BE(0xA0D10000 + mib, 4);
    writeSync(fd, marks, 0, 8, mib * MiB);
  }
  closeSync(fd);
  const pid = appProcessOf(home);
  const { growth, result } = await peakGrowthMiB(pid, () => app.executeAsync(`
    const [url, MiB] = arguments;
    const done = arguments[arguments.length - 1];
    // Read as the stream arrives and let go of each piece: only the application's side is measured.
    const read = async (first) => {
      const response = await fetch(url, { headers: { Range: 'bytes=' + first * MiB + '-' } });
      const reader = response.body.getReader();
      let length = 0, firstMark = null;
      for (;;) {
        const { done: ended, value } = await reader.read();
        if (ended) break;
        if (firstMark === null && length === 0 && value.length >= 8) {
          firstMark = new DataView(value.buffer, value.byteOffset).getUint32(0);
        }
        length += value.length;
      }
      return { status: response.status, length, firstMark };
    };
    const starts = Array.from({ length: 40 }, (_, i) => (i * 37) % 60);
    Promise.all(starts.map(read)).then((streams) => done({ starts, streams }), (e) => done({ thrown: String(e) }));`,
  [`audiostream://localhost${encodeURI(file)}`, MiB]));
  assert.equal(result.thrown, undefined, JSON.stringify(result));
  result.streams.forEach((stream, i) => {
    const first = result.starts[i];
    assert.deepEqual(stream, { status: 206, length: (64 - first) * MiB, firstMark: first }, `stream ${i}`);
  });
  // Generous, for a loaded machine: forty whole files would be 2.5 GiB; a copying thread per stream took 1.2 GiB.
  assert.ok(growth < 400, `the application grew by ${growth.toFixed(1)} MiB while streaming`);
});
