// Large bodies the host hands the page: a big file read through asset:// holds
// up no other answer, and the large replies kept for the page to fetch stay
// bounded in memory however the page treats them.

import assert from 'node:assert/strict';
import { closeSync, mkdirSync, openSync, readFileSync, rmSync, truncateSync, writeFileSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { appProcessOf, homeWithLibrary, startApp } from './webdriver.mjs';

const MiB = 1024 * 1024;
let app;
let home;
let library;

before(async () => {
  ({ home, library } = homeWithLibrary('nubo-e2e-large-bodies-'));
  app = await startApp({ home });
  await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null", { timeoutMs: 30000 });
  await app.command('POST', '/timeouts', { script: 240000 });
});

after(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

// A sparse file of `mib` MiB whose every MiB starts with its number, so the body can be checked.
function markedFile(path, mib) {
  writeFileSync(path, '');
  truncateSync(path, mib * MiB);
  const fd = openSync(path, 'r+');
  const mark = Buffer.alloc(4);
  for (let at = 0; at < mib; at += 1) {
    mark.writeUInt32BE(at, 0);
    writeSync(fd, mark, 0, 4, at * MiB);
  }
  closeSync(fd);
}

// The body's bytes that reach the page while one bridge reply is awaited are the bytes sent
// ahead of that reply. Two readers at once, and a page that stops to work for a second (as it
// does when it draws), let a host that sends as fast as it reads pile up far more than its
// allowance in front of every answer.
test('bridge replies keep arriving while a large asset body is still being delivered', async () => {
  const folder = join(library, 'projects', 'long');
  mkdirSync(folder, { recursive: true });
  const file = join(folder, 'master.wav');
  const mib = 128;
  markedFile(file, mib);
  const result = await app.executeAsync(`
    const [url, MiB] = arguments;
    const done = arguments[arguments.length - 1];
    const call = (cmd, args) => window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd, args, token: window.__nuboBridgeToken })).then(JSON.parse);
    (async () => {
      let received = 0;
      let busy = false;
      const read = async () => {
        const response = await fetch(url);
        const reader = response.body.getReader();
        let length = 0;
        const marks = [];
        for (;;) {
          const { done: last, value } = await reader.read();
          if (last) break;
          // Each MiB's mark, wherever the pieces split it.
          for (let mib = Math.ceil(length / MiB); mib * MiB + 4 <= length + value.length; mib += 1) {
            marks.push(new DataView(value.buffer, value.byteOffset + mib * MiB - length, 4).getUint32(0));
          }
          length += value.length;
          received += value.length;
          if (!busy && received >= MiB) {
            busy = true;
            const until = performance.now() + 1000;
            while (performance.now() < until);
          }
        }
        return { status: response.status, length, marksInOrder: marks.length === length / MiB && marks.every((m, i) => m === i) };
      };
      let ended = false;
      const bodies = Promise.all([read(), read()]).finally(() => { ended = true; });
      const answers = [];
      while (!ended) {
        const before = received;
        const reply = await call('plugin:window|is_maximized', {});
        answers.push({ ok: typeof reply.ok === 'boolean', ahead: received - before, during: !ended });
      }
      done({ bodies: await bodies, answers });
    })().catch((e) => done({ thrown: String(e) }));`, [`asset://localhost/${encodeURIComponent(file)}`, MiB]);
  assert.equal(result.thrown, undefined, result.thrown);
  for (const body of result.bodies) assert.deepEqual(body, { status: 200, length: mib * MiB, marksInOrder: true });
  assert.ok(result.answers.every((answer) => answer.ok), JSON.stringify(result.answers.find((a) => !a.ok)));
  const during = result.answers.filter((answer) => answer.during);
  const aheadMiB = Math.max(...result.answers.map((answer) => answer.ahead)) / MiB;
  // Answers came all along, not only once the bodies were in.
  assert.ok(during.length >= 20, `only ${during.length} answers while the bodies were delivered`);
  // The gate lets 4 MiB go unconfirmed (again after 2 s without a confirmation); sent as read,
  // tens of MiB went ahead of an answer.
  assert.ok(aheadMiB <= 16, `${aheadMiB.toFixed(1)} MiB of the bodies went ahead of one answer`);
});

const statusMiB = (pid, field) =>
  Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'))[1]) / 1024;

test('large replies the page never fetches keep the application within a bound; a release lets one go', async () => {
  // Each reply about 6 MiB, 120 of them: 720 MiB if all were kept.
  const file = join(home, 'six.txt');
  writeFileSync(file, 'abcdefghijklmnopqrstuvwxyz0123456789\n'.repeat(Math.ceil((6 * MiB) / 37)));
  const count = 120;
  const pid = appProcessOf(home);
  writeFileSync(`/proc/${pid}/clear_refs`, '5');
  const before = statusMiB(pid, 'VmRSS');
  const result = await app.executeAsync(`
    const [path, count] = arguments;
    const done = arguments[arguments.length - 1];
    const call = (cmd, args) => window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd, args, token: window.__nuboBridgeToken })).then(JSON.parse);
    (async () => {
      const handed = [];
      for (let i = 0; i < count; i += 1) handed.push(await call('plugin:fs|read_text_file', { path }));
      const status = async (url) => (await fetch(url)).status;
      const first = await status(handed[0].fetch + '/0');
      // The newest but one, read whole.
      const whole = handed[count - 2];
      let length = 0;
      for (let part = 0; part < whole.parts; part += 1) {
        const response = await fetch(whole.fetch + '/' + part);
        if (!response.ok) return done({ failed: part, status: response.status });
        length += (await response.arrayBuffer()).byteLength;
      }
      // The newest: one part read, then let go.
      const last = handed[count - 1];
      const released = [await status(last.fetch + '/0'), await status(last.fetch + '/release'), await status(last.fetch + '/1')];
      done({ first, length, released, parts: last.parts });
    })().catch((e) => done({ thrown: String(e) }));`, [file, count]);
  const growth = statusMiB(pid, 'VmHWM') - before;
  assert.equal(result.thrown, undefined, result.thrown);
  assert.ok(result.parts > 2, JSON.stringify(result));
  // The oldest was let go to make room; the newest are whole.
  assert.equal(result.first, 404);
  assert.equal(result.length, Buffer.byteLength(JSON.stringify({ ok: readFileSync(file, 'utf8') })));
  assert.deepEqual(result.released, [200, 204, 404]);
  // Generous, for a loaded machine: the bound is 256 MiB of kept replies; all kept took 720 MiB.
  assert.ok(growth < 450, `the application grew by ${growth.toFixed(0)} MiB for replies never fetched`);
});
