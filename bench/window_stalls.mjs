// The window's thread while heavy calls run, in the real window. The application reports each
// pause of its window's thread; and the page asks that thread a cheap question (a window
// operation, answered only there) back to back, whose wait also holds the page's own work and
// the line between the two, which every bridge reply takes. Each operation is measured against
// the same questions asked while nothing else runs, for as long; the two sides take turns, the
// order swapped every pair. Every operation's reply is checked before its time counts: a refusal
// is measured as a refusal, never as the read it refused.
// Usage: bash bench/window_stalls.sh [pairs] [tracks] [operation,...]   (builds into build/bench/page)
// With NUBO_BENCH_QUICK=1: one pair of each operation at its smallest size, replies still checked.

import { execFileSync } from 'node:child_process';
import { closeSync, mkdirSync, openSync, truncateSync, writeFileSync, writeSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { appProcessOf, replyText } from '../tests/e2e/webdriver.mjs';
import { bridgeOk, peakKiB, resetPeak, startOnNewLibrary } from './page_bench.mjs';

const quick = process.env.NUBO_BENCH_QUICK === '1';
const pairs = quick ? 1 : Math.max(7, Number(process.argv[2] ?? 7));
const trackCount = quick ? 1000 : Number(process.argv[3] ?? 100000);
const MiB = 1024 * 1024;
// The streamed files' sizes: a long master, and the quick run's smallest.
const audioMiB = quick ? 16 : 300;

const fillLibrary = (library) => execFileSync(join(process.env.BENCH_DIR, 'bench-tracks'),
  ['--fill', join(library, '.nubo.db'), String(trackCount)]);

// A file of `size` bytes with some text in every MiB, the rest holes (read back as zeros).
function makeFile(path, size, text = 'x') {
  writeFileSync(path, '');
  truncateSync(path, size);
  const fd = openSync(path, 'r+');
  for (let at = 0; at + text.length <= size; at += MiB) writeSync(fd, text, at);
  closeSync(fd);
}

// The application reports each pause of its window's thread past 10 ms.
process.env.NUBO_E2E_WINDOW_THREAD_WATCH = '1';
const longestPause = (log) => Math.max(0, ...[...log.matchAll(/window thread paused ([\d.]+) ms/g)].map((m) => Number(m[1])));

const session = await startOnNewLibrary('nubo-bench-stalls-', { prepare: fillLibrary });
const { app, home, library } = session;
try {
  const media = join(library, 'projects', 'bench');
  mkdirSync(media, { recursive: true });
  const files = {
    bigText: join(home, 'big.nubo-scheme.json'),
    limitText: join(home, 'limit.txt'),
    limitBytes: join(home, 'limit.bin'),
    audio: join(media, 'long.wav'),
  };
  makeFile(files.bigText, 399 * MiB);
  // UTF-8 text at the read limit: holes read as NUL, which is valid UTF-8 and escaped in the reply.
  writeFileSync(files.limitText, 'a'.repeat(16 * MiB));
  makeFile(files.limitBytes, 4 * MiB, 'bytes');
  makeFile(files.audio, audioMiB * MiB, 'RIFF');

  // In-page: the stall meter, and the operations. A reply is taken as text and dropped, so only
  // the host's work is in the figure, not the page's parsing; each operation's reply is checked
  // (the check's fault, if any, is returned and ends the run).
  await app.execute(`
    const call = (cmd, args) => window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd, args, token: window.__nuboBridgeToken })).then(${replyText});
    const MiB = 1024 * 1024;
    // The JSON text's start, checked without parsing the whole.
    const startsWith = (prefix) => (text) => text.startsWith(prefix) ? null : 'reply: ' + text.slice(0, 200);
    const exactly = (expected) => (text) => text === expected ? null : 'reply: ' + text.slice(0, 200);
    // A stream read whole, piece by piece as it arrives; its status and length checked.
    const readStream = async (url, init, status, length) => {
      const response = await fetch(url, init);
      const reader = response.body.getReader();
      let got = 0, head = null;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        if (head === null) head = new TextDecoder().decode(value.slice(0, 4));
        got += value.length;
      }
      return response.status === status && got === length && head === 'RIFF'
        ? null : 'status ' + response.status + ', ' + got + ' bytes starting ' + head + '; expected ' + status + ', ' + length;
    };
    window.__stalls = {
      // Asks the GTK thread until 'until' settles; every answer time in ms.
      async meter(until) {
        let running = true;
        const times = [];
        until.finally(() => { running = false; });
        while (running) {
          const sent = performance.now();
          const reply = JSON.parse(await call('plugin:window|is_maximized', {}));
          if (typeof reply.ok !== 'boolean') throw new Error('the window operation failed: ' + JSON.stringify(reply));
          times.push(performance.now() - sent);
        }
        return times;
      },
      async run(operation, files) {
        const ops = {
          get_all_tracks: () => call('get_all_tracks', {}).then((text) => {
            const tracks = JSON.parse(text).ok;
            return Array.isArray(tracks) && tracks.length === files.trackCount ? null
              : 'reply: ' + text.slice(0, 200);
          }),
          // Refused before it is read: the figure is the refusal's, checked as one.
          read_text_file_399MB_refused: () => call('plugin:fs|read_text_file', { path: files.bigText }).then(exactly(
            JSON.stringify({ error: 'cannot read ' + files.bigText + ': the file is larger than 16 MiB, the most this operation reads' }))),
          read_text_file_16MiB: () => call('plugin:fs|read_text_file', { path: files.limitText }).then(
            (text) => text.length === 16 * MiB + 9 && text.startsWith('{"ok":"aaa') ? null : 'reply: ' + text.slice(0, 200)),
          read_file_4MiB: () => call('plugin:fs|read_file', { path: files.limitBytes }).then((text) =>
            text.length === Math.ceil((4 * MiB) / 3) * 4 + 9 ? startsWith('{"ok":"Ynl0ZXMA')(text) : 'reply: ' + text.slice(0, 200)),
          // Forty readers at once, 32 MiB each (the quick run: 2 MiB) from spread places of the file.
          ['audiostream_40x' + files.audioMiB + 'MB']: () => Promise.all(Array.from({ length: 40 }, (_, i) => {
            const span = Math.min(32, files.audioMiB / 8) * MiB;
            const first = Math.floor((i * (files.audioMiB * MiB - span)) / 39 / MiB) * MiB;
            return readStream('audiostream://localhost' + encodeURI(files.audio),
              { headers: { Range: 'bytes=' + first + '-' + (first + span - 1) } }, 206, span);
          })).then((faults) => faults.find((fault) => fault !== null) ?? null),
          // The waveform's read: the whole master through asset://.
          ['asset_' + files.audioMiB + 'MB']: () => readStream(
            'asset://localhost/' + encodeURIComponent(files.audio), {}, 200, files.audioMiB * MiB),
          idle: () => new Promise((r) => setTimeout(() => r(null), files.idleMs)),
        };
        if (!ops[operation]) throw new Error('no operation ' + operation);
        const start = performance.now();
        const work = ops[operation]().then((fault) => ({ fault, ms: performance.now() - start }));
        const times = await this.meter(work);
        const { fault, ms } = await work;
        return { fault, ms, times };
      },
    };`);
  const quantile = (values, q) => {
    const sorted = [...values].sort((a, b) => a - b);
    const at = (sorted.length - 1) * q;
    return sorted[Math.floor(at)] + (sorted[Math.ceil(at)] - sorted[Math.floor(at)]) * (at - Math.floor(at));
  };
  const pid = appProcessOf(home);
  const median = (values) => quantile(values, 0.5);
  // With the application's peak memory over its size at the start, in MiB; a wrong reply ends the run.
  const run = async (operation, idleMs = 0) => {
    const before = resetPeak(pid);
    const logFrom = app.log().length;
    const result = await app.executeAsync(
      'window.__stalls.run(arguments[0], arguments[1]).then(arguments[arguments.length - 1], ' +
      '(e) => arguments[arguments.length - 1]({ fault: String(e) }));',
      [operation, { ...files, idleMs, trackCount, audioMiB }]);
    if (result.fault) throw new Error(`${operation}: wrong reply, not measured: ${result.fault}`);
    return {
      ms: result.ms, answers: result.times.length, longest: Math.max(...result.times), median: median(result.times),
      // The page's clock is coarse (about 1 ms), so each side's reply time is also taken as the mean: the
      // time spent asking over the number of replies.
      mean: result.times.reduce((a, b) => a + b, 0) / result.times.length,
      growthMiB: (peakKiB(pid) - before) / 1024, threadMs: longestPause(app.log().slice(logFrom)),
    };
  };

  const tracks = await bridgeOk(app, 'get_all_tracks', {});
  if (tracks.length !== trackCount) throw new Error(`the library holds ${tracks.length} tracks, not ${trackCount}`);
  console.log(`library: ${tracks.length} tracks; load ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);

  const summary = [];
  const operations = process.argv[4]?.split(',') ?? ['get_all_tracks', 'read_text_file_399MB_refused',
    'read_text_file_16MiB', 'read_file_4MiB', `audiostream_40x${audioMiB}MB`, `asset_${audioMiB}MB`];
  const spread = (values, digits = 2) => `median ${median(values).toFixed(digits)}, quartiles ` +
    `${quantile(values, 0.25).toFixed(digits)}..${quantile(values, 0.75).toFixed(digits)}`;
  for (const operation of operations) {
    await run(operation); // warm
    const rows = [];
    for (let i = 0; i < pairs; i += 1) {
      // Idle side as long as the operation's last run, asked the same questions.
      const measure = async () => run(operation);
      const idle = async (ms) => run('idle', Math.max(50, ms));
      let busy, quiet;
      if (i % 2 === 0) {
        busy = await measure();
        quiet = await idle(busy.ms);
      } else {
        quiet = await idle(rows.at(-1)?.busy.ms ?? 200);
        busy = await measure();
      }
      rows.push({ busy, quiet, meanRatio: busy.mean / quiet.mean, longestRatio: busy.longest / quiet.longest });
      console.log(`  ${operation} pair ${i + 1}: bridge replies mean ${busy.mean.toFixed(2)} ms, median ${busy.median.toFixed(1)} ms, longest ` +
        `${busy.longest.toFixed(1)} ms during (${busy.answers} replies in ${busy.ms.toFixed(0)} ms, application ` +
        `+${busy.growthMiB.toFixed(1)} MiB); idle mean ${quiet.mean.toFixed(2)} ms, median ${quiet.median.toFixed(1)} ms, longest ` +
        `${quiet.longest.toFixed(1)} ms; window thread's longest pause ${busy.threadMs.toFixed(1)} ms ` +
        `(idle ${quiet.threadMs.toFixed(1)} ms); load ${loadavg()[0].toFixed(1)}`);
    }
    const pauses = rows.map((row) => row.busy.threadMs);
    const line = `${operation} (reply checked): ` +
      `bridge reply time during/idle per pair: mean reply ${spread(rows.map((r) => r.meanRatio))}; ` +
      `of the longest ${spread(rows.map((r) => r.longestRatio))}; ` +
      `median reply ${median(rows.map((r) => r.busy.median)).toFixed(1)} ms (idle ${median(rows.map((r) => r.quiet.median)).toFixed(1)}); ` +
      `longest reply ${Math.max(...rows.map((r) => r.busy.longest)).toFixed(1)} ms ` +
      `(idle ${Math.max(...rows.map((r) => r.quiet.longest)).toFixed(1)}); ` +
      `window thread's longest pause ${Math.max(...pauses).toFixed(1)} ms (median ${median(pauses).toFixed(1)}, ` +
      `idle side's longest ${Math.max(...rows.map((r) => r.quiet.threadMs)).toFixed(1)}); ` +
      `operation median ${median(rows.map((r) => r.busy.ms)).toFixed(0)} ms; ` +
      `application peak +${median(rows.map((r) => r.busy.growthMiB)).toFixed(1)} MiB; load ${loadavg()[0].toFixed(1)}`;
    console.log(line);
    summary.push(line);
  }
  console.log(`\n${pairs} pair(s) each, sides alternating, load ${loadavg().map((l) => l.toFixed(1)).join(' ')}; ` +
    'targets: bridge replies during an asset stream within 2x their idle time (median of the pairs\' ratios), no pause of the ' +
    'window\'s thread above 50 ms (pauses under 10 ms count as 0); a reply\'s time also holds the page\'s own ' +
    'work and the line to it');
  for (const line of summary) console.log(line);
} finally {
  await session.close();
}
