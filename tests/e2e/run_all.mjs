// Runs the end-to-end test files side by side, each in a world of its own: its
// own Xvfb display (found free by Xvfb itself), home, XDG folders and session
// bus, so windows, keys, the single-instance key and files never cross between
// files. Each file's output is printed whole when it ends; any failed file
// fails the run, and the failed ones are named again at the end.
// Usage: node tests/e2e/run_all.mjs [file...]   (every tests/e2e/*.test.mjs by default)
// NUBO_E2E_JOBS sets how many files run at once.

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { basename, join, relative, resolve } from 'node:path';

const here = resolve(new URL('.', import.meta.url).pathname);
const repoRoot = resolve(here, '../..');

const files = process.argv.length > 2
  ? process.argv.slice(2).map((file) => resolve(file))
  : readdirSync(here).filter((name) => name.endsWith('.test.mjs')).map((name) => join(here, name));
// Longest first, by size as a stand-in for running time, so a long file does
// not start last and hold up the end.
files.sort((a, b) => statSync(b).size - statSync(a).size);

// Each file runs one application at a time (the program, its web process and
// the driver), each busy about a core while it starts; half the cores leaves
// room for the other stages running beside this one.
const jobs = Number(process.env.NUBO_E2E_JOBS) || Math.max(2, Math.floor(availableParallelism() / 2));

// No file may wait for ever. Node's own limit (--test-timeout, which under
// --test bounds the whole file, not each test) fails the file with a report of
// the tests that finished; a file that still does not end is killed with all
// it started. The longest file took five minutes with the machine at a load
// of 85, so its limit leaves twice that.
const NODE_FILE_TIMEOUT_MS = 10 * 60 * 1000;
const FILE_TIMEOUT_MS = 12 * 60 * 1000;

const running = new Set();

// A fresh Xvfb; resolves with its process and display once it listens.
function startXvfb() {
  return new Promise((done, fail) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    let said = '';
    let errors = '';
    xvfb.stderr.on('data', (chunk) => { errors += chunk; });
    xvfb.stdio[3].on('data', (chunk) => {
      said += chunk;
      if (said.includes('\n')) done({ xvfb, display: `:${said.trim()}` });
    });
    xvfb.on('error', fail);
    xvfb.on('exit', (code) => fail(new Error(`Xvfb ended (${code}) before it listened: ${errors}`)));
  });
}

function stop(child) {
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
  return new Promise((done) => (child.exitCode !== null || child.signalCode !== null ? done() : child.once('exit', done)));
}

async function runFile(file) {
  const name = relative(repoRoot, file);
  const started = Date.now();
  const root = mkdtempSync(join(tmpdir(), `nubo-e2e-${basename(file, '.test.mjs')}-`));
  const env = {
    ...process.env,
    HOME: join(root, 'home'),
    XDG_RUNTIME_DIR: join(root, 'run'),
    PATH: `${join(here, 'bounded')}:${process.env.PATH}`,
  };
  for (const key of ['XDG_DATA_HOME', 'XDG_STATE_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'DBUS_SESSION_BUS_ADDRESS']) {
    delete env[key];
  }
  mkdirSync(env.HOME);
  mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  let output = '';
  let passed = false;
  let xvfb;
  try {
    const screen = await startXvfb();
    xvfb = screen.xvfb;
    env.DISPLAY = screen.display;
    running.add(xvfb);
    // A session bus of the file's own, which ends with the file; a process
    // group of its own, so an interrupted run can end all it started.
    const test = spawn('dbus-run-session', ['--', process.execPath, '--test', '--test-reporter=spec',
      `--test-timeout=${NODE_FILE_TIMEOUT_MS}`, file], {
      cwd: repoRoot,
      env,
      detached: true,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    running.add(test);
    test.stdout.on('data', (chunk) => { output += chunk; });
    test.stderr.on('data', (chunk) => { output += chunk; });
    // A file that outlives its time is ended, with all it started, and fails.
    const watchdog = setTimeout(() => {
      output += `\n== ended after ${FILE_TIMEOUT_MS / 60000} minutes: the file did not finish\n`;
      try {
        process.kill(-test.pid, 'SIGKILL');
      } catch {
        // already ended
      }
    }, FILE_TIMEOUT_MS);
    const code = await new Promise((done) => test.on('close', (exitCode) => done(exitCode)));
    clearTimeout(watchdog);
    running.delete(test);
    passed = code === 0;
  } catch (error) {
    output += `${error.stack ?? error}\n`;
  } finally {
    if (xvfb) {
      await stop(xvfb);
      running.delete(xvfb);
    }
    rmSync(root, { recursive: true, force: true, maxRetries: 10 });
  }
  const seconds = ((Date.now() - started) / 1000).toFixed(1);
  process.stdout.write(`\n== e2e ${name}: ${passed ? 'passed' : 'FAILED'} in ${seconds} s\n${output}`);
  return { name, passed, output };
}

// The reporter's closing list of failed tests with their errors, so the end of
// the run says why, however far above the file's own output scrolled.
function failureSummary(output) {
  const start = output.lastIndexOf('\u2716 failing tests:');
  const lines = (start >= 0 ? output.slice(start) : output).split('\n');
  return lines.filter((line) => !line.startsWith('dbus-daemon') && !line.startsWith('\u2139')).slice(0, 80).join('\n');
}

for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    for (const child of running) {
      try {
        process.kill(child.spawnargs[0] === 'Xvfb' ? child.pid : -child.pid, 'SIGTERM');
      } catch {
        // already ended
      }
    }
    process.exit(1);
  });
}

const started = Date.now();
const queue = [...files];
const results = [];
await Promise.all(
  Array.from({ length: Math.min(jobs, queue.length) }, async () => {
    while (queue.length > 0) results.push(await runFile(queue.shift()));
  }),
);
const failedResults = results.filter((result) => !result.passed);
for (const result of failedResults) console.log(`\n== e2e ${result.name} failed:\n${failureSummary(result.output)}`);
const failed = failedResults.map((result) => result.name);
const seconds = ((Date.now() - started) / 1000).toFixed(1);
console.log(`\n== e2e: ${results.length} files, ${jobs} at a time, in ${seconds} s; ` +
  (failed.length ? `${failed.length} FAILED:\n  ${failed.join('\n  ')}` : 'all passed'));
process.exit(failed.length ? 1 : 0);
