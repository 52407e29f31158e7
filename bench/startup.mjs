// Start-up time: process start to the page's first message to the host, for
// the application and for a bare WebKitGTK window loading an empty page.
// Run under a display: xvfb-run -a node bench/startup.mjs

import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const root = resolve(new URL('..', import.meta.url).pathname);
const runs = 5;

execFileSync('bash', [join(root, 'bench/build_target.sh'), 'bench-bare-webview', 'nubo-e2e'], { stdio: 'inherit' });

function timeToFirstMessage(binary, marker) {
  const home = mkdtempSync(join(tmpdir(), 'nubo-bench-'));
  return new Promise((done, fail) => {
    const started = process.hrtime.bigint();
    const child = spawn(binary, [], {
      env: { ...process.env, HOME: home },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let seen = '';
    const timer = setTimeout(() => { child.kill('SIGKILL'); fail(new Error(`${binary}: no message in 30 s`)); }, 30000);
    child.stderr.on('data', (chunk) => {
      seen += chunk;
      if (!seen.includes(marker)) return;
      const ms = Number(process.hrtime.bigint() - started) / 1e6;
      clearTimeout(timer);
      child.kill('SIGKILL');
      child.once('exit', () => { rmSync(home, { recursive: true, force: true }); done(ms); });
    });
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const results = {};
for (const [name, binary, marker] of [
  ['bare WebKitGTK window', join(root, 'build/bench-bare-webview'), 'first ipc message'],
  ['nubo', join(root, 'build/nubo-e2e'), 'first ipc message'],
]) {
  await timeToFirstMessage(binary, marker); // warm the caches once
  const samples = [];
  for (let i = 0; i < runs; i += 1) samples.push(await timeToFirstMessage(binary, marker));
  results[name] = median(samples);
  console.log(`${name}: median ${results[name].toFixed(0)} ms of ${runs} runs (${samples.map((s) => s.toFixed(0)).join(', ')})`);
}
console.log(`ratio: ${(results.nubo / results['bare WebKitGTK window']).toFixed(2)}x`);
