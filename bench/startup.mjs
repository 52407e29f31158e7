// Start-up time of the application beside a bare WebKitGTK window, started in
// turn (A B A B ..., a short gap between window starts):
//   A: build/nubo on a home whose library is set up, from process start until
//      the page has opened the library database (the page's own start-up:
//      configuration, init_database);
//   B: the bare window, from process start to its page's first message.
// Usage: bash bench/startup.sh [pairs]   (builds into build/bench/startup)

import { spawn } from 'node:child_process';
import { makeLibraryFile } from '../tests/e2e/webdriver.mjs';
import { mkdirSync, mkdtempSync, readdirSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const root = resolve(new URL('..', import.meta.url).pathname);
const buildDir = process.env.BENCH_DIR ?? join(root, 'build/bench/startup');
const pairs = Number(process.argv[2] ?? 7);
const gapMs = 500;
const timeoutMs = 30000;

// A home as the first-run setup leaves it: config.json and the library folder.
function setUpHome() {
  const home = mkdtempSync(join(tmpdir(), 'nubo-bench-home-'));
  const library = join(home, 'Documents', 'Nubo');
  mkdirSync(join(library, 'projects'), { recursive: true });
  const dataDir = join(home, '.local/share/com.tombrefi.nubo');
  mkdirSync(dataDir, { recursive: true });
  writeFileSync(join(dataDir, 'config.json'), JSON.stringify({
    library_path: library, database_path: join(library, '.nubo.db'), ffmpeg_path: null, setup_complete: true,
  }, null, 2));
  makeLibraryFile(join(library, '.nubo.db'));
  return { home, database: join(library, '.nubo.db') };
}

function holdsFile(pid, path) {
  try {
    return readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try { return readlinkSync(`/proc/${pid}/fd/${fd}`) === path; } catch { return false; }
    });
  } catch { return false; }
}

// Milliseconds from spawn until `ready(child, stderrSoFar)` holds.
function timeUntil(binary, home, ready) {
  return new Promise((done, fail) => {
    const started = process.hrtime.bigint();
    const child = spawn(binary, [], { env: { ...process.env, HOME: home }, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    const finish = (error, ms) => {
      clearInterval(poll);
      child.kill('SIGKILL');
      child.once('exit', () => (error ? fail(error) : done(ms)));
    };
    const poll = setInterval(() => {
      if (ready(child, stderr)) finish(null, Number(process.hrtime.bigint() - started) / 1e6);
      else if (Number(process.hrtime.bigint() - started) / 1e6 > timeoutMs) finish(new Error(`${binary}: not ready`));
    }, 2);
  });
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const app = setUpHome();
const bareHome = mkdtempSync(join(tmpdir(), 'nubo-bench-bare-'));
const runApp = () => timeUntil(join(buildDir, 'nubo'), app.home, (child) => holdsFile(child.pid, app.database));
const runBare = () => timeUntil(join(buildDir, 'bench-bare-webview'), bareHome, (_, err) => err.includes('first ipc message'));

try {
  await runApp(); // creates the library database, warms the caches
  await sleep(gapMs);
  await runBare();
  const a = [], b = [], ratios = [];
  for (let i = 0; i < pairs; i += 1) {
    await sleep(gapMs);
    a.push(await runApp());
    await sleep(gapMs);
    b.push(await runBare());
    ratios.push(a.at(-1) / b.at(-1));
  }
  const sorted = [...ratios].sort((x, y) => x - y);
  console.log(`${pairs} pairs, A B A B ... (${gapMs} ms between window starts)`);
  console.log(`  A nubo, set-up library, start to library open: median ${median(a).toFixed(0)} ms`);
  console.log(`  B bare WebKitGTK window, start to first message: median ${median(b).toFixed(0)} ms`);
  console.log(`  ratio A/B: median ${median(ratios).toFixed(2)}, range ${sorted[0].toFixed(2)}..${sorted.at(-1).toFixed(2)}`);
} finally {
  rmSync(app.home, { recursive: true, force: true });
  rmSync(bareHome, { recursive: true, force: true });
}
