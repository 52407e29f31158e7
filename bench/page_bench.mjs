// Shared by the page benchmarks: an application started on a library of its own, the two
// sides measured in turn, and the page's web process for its memory.

import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';

import { appBinary, replyText, startApp, makeLibraryFile } from '../tests/e2e/webdriver.mjs';

export const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

// The Release build the benchmark's script made under build/bench/, else the test build.
const benchBinary = process.env.BENCH_DIR ? join(process.env.BENCH_DIR, 'nubo-e2e') : appBinary;

// A fresh home whose configuration points at a new library, and the application on it;
// `prepare` may fill the library first.
export async function startOnNewLibrary(prefix, { prepare } = {}) {
  const home = mkdtempSync(join(tmpdir(), prefix));
  const library = join(home, 'Library');
  mkdirSync(library, { recursive: true });
  const appData = join(home, '.local/share/com.tombrefi.nubo');
  mkdirSync(appData, { recursive: true });
  writeFileSync(join(appData, 'config.json'), JSON.stringify({
    library_path: library, database_path: join(library, '.nubo.db'), ffmpeg_path: null, setup_complete: true,
  }));
  makeLibraryFile(join(library, '.nubo.db'));
  prepare?.(library);
  const app = await startApp({ home, binary: benchBinary });
  await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null", { timeoutMs: 60000 });
  // Ten thousand tracks through the bridge take longer than WebDriver's default 30 s on a busy machine.
  await app.command('POST', '/timeouts', { script: 600000 });
  return {
    app, home, library,
    async close() {
      await app.close();
      rmSync(home, { recursive: true, force: true });
    },
  };
}

// In-page helpers: a sidebar entry by name, the time until the next frame is painted, and how
// many rows the given selector finds.
export async function installPageHelpers(app, rowSelector) {
  await app.execute(`
    window.__bench = {
      sidebar: (name) => [...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === name),
      painted: () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
      rows: () => document.querySelectorAll(arguments[0]).length,
    };`, [rowSelector]);
}

// Milliseconds of one list command through the bridge from the page, with the parse of its reply.
export const timedBridgeCall = (app, cmd) => () => app.executeAsync(`
    const done = arguments[arguments.length - 1];
    const start = performance.now();
    window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd: arguments[0], args: {}, token: window.__nuboBridgeToken }))
      .then(${replyText}).then((reply) => {
        const list = JSON.parse(reply).ok;
        done(Array.isArray(list) && list.length > 0 ? performance.now() - start : -1);
      });`, [cmd]).then((ms) => {
  if (ms < 0) throw new Error(`${cmd} gave an empty list`);
  return ms;
});

// Milliseconds from the click on a sidebar entry (coming from the dashboard) to its first rows
// painted; the page keeps the moments of the click and of the paint in window.__bench.lastStart
// and lastPainted.
export const timedSidebarOpen = (app, entry) => async () => {
  // The dashboard's own loads end before the timed click, so they do not run into it.
  await app.executeAsync(`const done = arguments[arguments.length - 1];
    window.__bench.sidebar('Dashboard').click();
    const loaded = () => document.querySelector('main h1')?.textContent === 'Dashboard'
      ? window.__bench.painted().then(() => setTimeout(done, 300))
      : setTimeout(loaded, 20);
    loaded();`);
  return app.executeAsync(`
    const done = arguments[arguments.length - 1];
    const start = performance.now();
    window.__bench.lastStart = start;
    window.__bench.sidebar(arguments[0]).click();
    const check = () => window.__bench.rows() > 0
      ? window.__bench.painted().then(() => {
          window.__bench.lastPainted = performance.now();
          done(window.__bench.lastPainted - start);
        })
      : requestAnimationFrame(check);
    check();`, [entry]);
};

export async function bridgeOk(app, cmd, args) {
  const reply = await app.bridge(cmd, args);
  if (!('ok' in reply)) throw new Error(`${cmd}: ${JSON.stringify(reply)}`);
  return reply.ok;
}

// The value below which the given share of the sorted values lies, between neighbours.
function quantile(sorted, share) {
  const at = (sorted.length - 1) * share;
  const low = Math.floor(at);
  return sorted[low] + (sorted[Math.min(low + 1, sorted.length - 1)] - sorted[low]) * (at - low);
}

// The median and quartiles of a list of values.
export function spread(values) {
  const sorted = [...values].sort((x, y) => x - y);
  return { median: quantile(sorted, 0.5), low: quantile(sorted, 0.25), high: quantile(sorted, 0.75) };
}

// Runs reference and measured side in turn, `pairs` times, the order swapped every pair, and
// prints the pair ratios' median, quartiles and range, with the machine's load.
export async function alternate(name, pairs, reference, measured, unit = 'ms') {
  const rows = [];
  for (let i = 0; i < pairs; i += 1) {
    let a, b;
    if (i % 2 === 0) {
      a = await reference();
      b = await measured();
    } else {
      b = await measured();
      a = await reference();
    }
    rows.push({ a, b, ratio: b / a });
    console.log(`  pair ${i + 1} (${i % 2 === 0 ? 'A B' : 'B A'}): ${a.toFixed(0)} / ${b.toFixed(0)} ${unit}`);
  }
  const sorted = (key) => rows.map((row) => row[key]).sort((x, y) => x - y);
  const median = (values) => quantile(values, 0.5);
  const ratios = sorted('ratio');
  console.log(`${name}: ${pairs} pairs, order swapped every pair`);
  const measuredSpread = spread(rows.map((row) => row.b));
  console.log(`  reference median ${median(sorted('a')).toFixed(1)} ${unit}, measured median ${measuredSpread.median.toFixed(1)} ${unit} ` +
    `(quartiles ${measuredSpread.low.toFixed(1)}..${measuredSpread.high.toFixed(1)})`);
  console.log(`  ratio median ${median(ratios).toFixed(2)}, quartiles ${quantile(ratios, 0.25).toFixed(2)}..${quantile(ratios, 0.75).toFixed(2)}, ` +
    `range ${ratios[0].toFixed(2)}..${ratios.at(-1).toFixed(2)}`);
  console.log(`  load average ${loadAverage()}`);
  return { median: median(ratios), measured: median(sorted('b')), reference: median(sorted('a')), measuredSpread };
}

export const loadAverage = () =>
  `${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')} on ${availableParallelism()} cores`;

// The web process that draws the application's page: the one whose environment has this home.
export const webProcessOf = (home) => processOf(home, 'WebKitWebProces');
// The application's own process.
export const appProcessOf = (home) => processOf(home, 'nubo-e2e');

function processOf(home, command) {
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith(command)) continue;
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) return Number(pid);
    } catch {
      // Gone or not ours to read.
    }
  }
  throw new Error(`no ${command} process found for this application`);
}

const statusKiB = (pid, field) =>
  Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'))[1]);

// Resets the process's peak resident size, so the next reading covers only what follows.
export function resetPeak(pid) {
  writeFileSync(`/proc/${pid}/clear_refs`, '5');
  return statusKiB(pid, 'VmRSS');
}

export const peakKiB = (pid) => statusKiB(pid, 'VmHWM');
export const residentKiB = (pid) => statusKiB(pid, 'VmRSS');
