// The window's thread while heavy calls run, in the real window. The application reports each
// pause of its window's thread; and the page asks that thread a cheap question (a window
// operation, answered only there) back to back, whose longest wait also holds the page's own
// work and the line between the two. Each operation is measured against the same questions asked while
// nothing else runs, for as long; the two sides take turns, the order swapped every pair.
// Usage: bash bench/window_stalls.sh [pairs] [tracks] [operation,...]   (builds into build/bench/page)

import { execFileSync } from 'node:child_process';
import { closeSync, mkdirSync, openSync, truncateSync, writeFileSync, writeSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { appProcessOf, replyText } from '../tests/e2e/webdriver.mjs';
import { bridgeOk, peakKiB, resetPeak, startOnNewLibrary } from './page_bench.mjs';

const pairs = process.env.NUBO_BENCH_QUICK === '1' ? 1 : Math.max(7, Number(process.argv[2] ?? 7));
const trackCount = Number(process.argv[3] ?? 100000);
const MiB = 1024 * 1024;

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
  makeFile(files.audio, 300 * MiB, 'RIFF');

  // In-page: the stall meter, and the operations. A reply is taken as text and dropped, so only
  // the host's work is in the figure, not the page's parsing.
  await app.execute(`
    const call = (cmd, args) => window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd, args, token: window.__nuboBridgeToken })).then(${replyText});
    window.__stalls = {
      // Asks the GTK thread until 'until' settles; the longest answer time in ms.
      async meter(until) {
        let running = true, longest = 0, answers = 0;
        until.finally(() => { running = false; });
        while (running) {
          const sent = performance.now();
          await call('plugin:window|is_maximized', {});
          longest = Math.max(longest, performance.now() - sent);
          answers += 1;
        }
        return { longest, answers };
      },
      async run(operation, files) {
        const ops = {
          get_all_tracks: () => call('get_all_tracks', {}),
          read_text_file_399MB: () => call('plugin:fs|read_text_file', { path: files.bigText }),
          read_text_file_limit: () => call('plugin:fs|read_text_file', { path: files.limitText }),
          read_file_limit: () => call('plugin:fs|read_file', { path: files.limitBytes }),
          // Forty readers at once, 32 MiB each from spread places of the 300 MB file.
          audiostream_40x300MB: () => Promise.all(Array.from({ length: 40 }, async (_, i) => {
            const first = i * 6 * 1024 * 1024;
            const response = await fetch('audiostream://localhost' + encodeURI(files.audio),
              { headers: { Range: 'bytes=' + first + '-' + (first + 32 * 1024 * 1024 - 1) } });
            const reader = response.body.getReader();
            while (!(await reader.read()).done);
          })),
          idle: () => new Promise((r) => setTimeout(r, files.idleMs)),
        };
        const start = performance.now();
        const work = ops[operation]().then(() => performance.now() - start);
        const { longest, answers } = await this.meter(work);
        return { ms: await work, longest, answers };
      },
    };`);
  const pid = appProcessOf(home);
  // With the application's peak memory over its size at the start, in MiB.
  const run = async (operation, idleMs = 0) => {
    const before = resetPeak(pid);
    const logFrom = app.log().length;
    const result = await app.executeAsync(
      'window.__stalls.run(arguments[0], arguments[1]).then(arguments[arguments.length - 1]);',
      [operation, { ...files, idleMs }]);
    return { ...result, growthMiB: (peakKiB(pid) - before) / 1024, threadMs: longestPause(app.log().slice(logFrom)) };
  };

  const tracks = await bridgeOk(app, 'get_all_tracks', {});
  console.log(`library: ${tracks.length} tracks; load ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);

  const quantile = (values, q) => {
    const sorted = [...values].sort((a, b) => a - b);
    const at = (sorted.length - 1) * q;
    return sorted[Math.floor(at)] + (sorted[Math.ceil(at)] - sorted[Math.floor(at)]) * (at - Math.floor(at));
  };
  const summary = [];
  const operations = process.argv[4]?.split(',') ??
    ['get_all_tracks', 'read_text_file_399MB', 'read_text_file_limit', 'read_file_limit', 'audiostream_40x300MB'];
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
      rows.push({ busy, quiet, ratio: busy.longest / quiet.longest });
      console.log(`  ${operation} pair ${i + 1}: longest answer ${busy.longest.toFixed(1)} ms during ` +
        `(${busy.answers} answers in ${busy.ms.toFixed(0)} ms, application +${busy.growthMiB.toFixed(1)} MiB), ` +
        `${quiet.longest.toFixed(1)} ms idle; window thread's longest pause ${busy.threadMs.toFixed(1)} ms ` +
        `(idle ${quiet.threadMs.toFixed(1)} ms)`);
    }
    const ratios = rows.map((row) => row.ratio);
    const longest = rows.map((row) => row.busy.longest);
    const pauses = rows.map((row) => row.busy.threadMs);
    const line = `${operation}: window thread's longest pause ${Math.max(...pauses).toFixed(1)} ms ` +
      `(median ${quantile(pauses, 0.5).toFixed(1)}, idle side's longest ${Math.max(...rows.map((r) => r.quiet.threadMs)).toFixed(1)}); ` +
      `longest answer to the page ${Math.max(...longest).toFixed(1)} ms (median ${quantile(longest, 0.5).toFixed(1)}), ` +
      `operation median ${quantile(rows.map((r) => r.busy.ms), 0.5).toFixed(0)} ms; ` +
      `application peak +${quantile(rows.map((r) => r.busy.growthMiB), 0.5).toFixed(1)} MiB; ` +
      `stall/idle ratio median ${quantile(ratios, 0.5).toFixed(2)}, quartiles ${quantile(ratios, 0.25).toFixed(2)}..` +
      `${quantile(ratios, 0.75).toFixed(2)}; load ${loadavg()[0].toFixed(1)}`;
    console.log(line);
    summary.push(line);
  }
  console.log(`\n${pairs} pairs each, sides alternating; target: no pause of the window's thread above 50 ms ` +
    '(pauses under 10 ms count as 0); the answer time also holds the page\'s own work and the line to it');
  for (const line of summary) console.log(line);
} finally {
  await session.close();
}
