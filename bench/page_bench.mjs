// Shared by the page benchmarks: an application started on a library of its own, the two
// sides measured in turn, and the page's web process for its memory.

import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { appBinary, startApp, makeLibraryFile } from '../tests/e2e/webdriver.mjs';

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

export async function bridgeOk(app, cmd, args) {
  const reply = await app.bridge(cmd, args);
  if (!('ok' in reply)) throw new Error(`${cmd}: ${JSON.stringify(reply)}`);
  return reply.ok;
}


// Runs reference and measured side in turn, `pairs` times, and prints the pair ratios' median and spread.
export async function alternate(name, pairs, reference, measured, unit = 'ms') {
  const rows = [];
  for (let i = 0; i < pairs; i += 1) {
    const a = await reference();
    const b = await measured();
    rows.push({ a, b, ratio: b / a });
    console.log(`  pair ${i + 1}: ${a.toFixed(0)} / ${b.toFixed(0)} ${unit}`);
  }
  const sorted = (key) => rows.map((row) => row[key]).sort((x, y) => x - y);
  const median = (values) => values[Math.floor(values.length / 2)];
  const ratios = sorted('ratio');
  console.log(`${name}: ${pairs} pairs`);
  console.log(`  reference median ${median(sorted('a')).toFixed(1)} ${unit}, measured median ${median(sorted('b')).toFixed(1)} ${unit}`);
  console.log(`  ratio median ${median(ratios).toFixed(2)} (spread ${ratios[0].toFixed(2)} to ${ratios.at(-1).toFixed(2)})`);
  return { median: median(ratios), measured: median(sorted('b')), reference: median(sorted('a')) };
}

// The web process that draws the application's page: the one whose environment has this home.
export function webProcessOf(home) {
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) continue;
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) return Number(pid);
    } catch {
      // Gone or not ours to read.
    }
  }
  throw new Error('no web process found for this application');
}

const statusKiB = (pid, field) =>
  Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'))[1]);

// Resets the process's peak resident size, so the next reading covers only what follows.
export function resetPeak(pid) {
  writeFileSync(`/proc/${pid}/clear_refs`, '5');
  return statusKiB(pid, 'VmRSS');
}

export const peakKiB = (pid) => statusKiB(pid, 'VmHWM');
