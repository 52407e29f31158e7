// A small WebDriver client for driving build/nubo-e2e through WebKitWebDriver.

import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

// In-page: the envelope's text from the host's answer. A large reply is kept
// by the host and fetched in parts from the path it answers with, as the page does:
// the first part, whole characters only, comes in the answer itself.
export const replyText = `(async (raw) => {
  const reply = JSON.parse(raw);
  if (typeof reply.fetch !== 'string' || typeof reply.parts !== 'number') return raw;
  const decoder = new TextDecoder();
  const handed = typeof reply.first === 'string';
  let text = handed ? reply.first : '';
  for (let part = handed ? 1 : 0; part < reply.parts; part += 1) {
    const response = await fetch(reply.fetch + '/' + part);
    if (!response.ok) throw new Error('part ' + part + ' of the kept reply could not be read: ' + response.status);
    text += decoder.decode(new Uint8Array(await response.arrayBuffer()), { stream: true });
  }
  return text + decoder.decode();
})`;

export const repoRoot = resolve(new URL('../..', import.meta.url).pathname);
export const appBinary = join(repoRoot, 'build', 'nubo-e2e');

// A library file as a first start leaves it: a set-up library whose file is
// missing opens a dialog instead of the application.
export function makeLibraryFile(path) {
  execFileSync('sqlite3', [path, 'CREATE TABLE seed (x); DROP TABLE seed;']);
}

// A fresh home whose configuration says setup is done, so the page opens on the application.
export function homeWithLibrary(prefix, { libraryName = 'Library', ffmpegPath = null } = {}) {
  const home = mkdtempSync(join(tmpdir(), prefix));
  const library = join(home, libraryName);
  mkdirSync(library);
  const dataDir = join(home, '.local/share/com.tombrefi.nubo');
  mkdirSync(dataDir, { recursive: true });
  writeFileSync(join(dataDir, 'config.json'), JSON.stringify({
    library_path: library,
    database_path: join(library, '.nubo.db'),
    ffmpeg_path: ffmpegPath,
    setup_complete: true,
  }));
  makeLibraryFile(join(library, '.nubo.db'));
  return { home, library };
}

// The application's own process (not its web process): the one whose environment has this home.
export function appProcessOf(home) {
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (readFileSync(`/proc/${pid}/comm`, 'utf8').trim() !== 'nubo-e2e') continue;
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) return Number(pid);
    } catch {
      // Gone or not ours to read.
    }
  }
  throw new Error('no application process found');
}

// Waits until no process of the application (it, its web and network processes) runs with
// this home any more, for up to `timeoutMs`: they outlive the driver a while, writing their
// caches into the home, and a home removed under them is not empty yet.
async function processesGone(home, timeoutMs = 30000) {
  const ours = (pid) => {
    try {
      if (!/^(nubo|WebKit)/.test(readFileSync(`/proc/${pid}/comm`, 'utf8'))) return false;
      return readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`);
    } catch {
      return false; // gone, or not ours to read
    }
  };
  const end = Date.now() + timeoutMs;
  while (readdirSync('/proc').some((name) => /^\d+$/.test(name) && ours(name)) && Date.now() < end) await sleep(100);
}

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.unref();
    server.on('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shellQuote = (text) => `'${text.replaceAll("'", "'\\''")}'`;

// A stand-in for the driver to start, which runs the program and writes down
// how it ended. `exitStatus` waits for that record: the exit code as text, or
// null when the program is still running after `timeoutMs`.
export function exitRecordingBinary(folder) {
  const exitFile = join(folder, 'exit-status');
  const wrapper = join(folder, 'nubo-e2e-recorded');
  writeFileSync(
    wrapper,
    `#!/bin/sh\n${shellQuote(appBinary)} "$@"\necho $? > ${shellQuote(exitFile)}.tmp\n` +
      `mv ${shellQuote(exitFile)}.tmp ${shellQuote(exitFile)}\n`,
    { mode: 0o755 },
  );
  async function exitStatus({ timeoutMs = 20000 } = {}) {
    for (let waited = 0; !existsSync(exitFile) && waited < timeoutMs; waited += 100) await sleep(100);
    return existsSync(exitFile) ? readFileSync(exitFile, 'utf8').trim() : null;
  }
  return { wrapper, exitFile, exitStatus };
}

// Starts the driver with HOME at a fresh folder and opens a session on the app
// (or on `binary`, a stand-in that starts it).
export async function startApp({ home, binary = appBinary } = {}) {
  const ownHome = !home;
  const appHome = home ?? mkdtempSync(join(tmpdir(), 'nubo-e2e-home-'));
  const port = await freePort();
  const env = { ...process.env, HOME: appHome };
  for (const name of ['XDG_DATA_HOME', 'XDG_STATE_HOME', 'XDG_CONFIG_HOME']) delete env[name];
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let driverLog = '';
  driver.stderr.on('data', (chunk) => { driverLog += chunk; });
  const base = `http://127.0.0.1:${port}`;

  async function request(method, path, body) {
    const response = await fetch(base + path, {
      method,
      headers: body ? { 'content-type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const reply = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(reply.value)}`);
    return reply.value;
  }

  for (let tries = 0; ; tries += 1) {
    try {
      await request('GET', '/status');
      break;
    } catch (error) {
      if (tries > 100) throw new Error(`WebKitWebDriver did not start: ${driverLog}`);
      await sleep(100);
    }
  }
  const session = await request('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: [] } } },
  });
  const id = session.sessionId;
  const at = (path) => `/session/${id}${path}`;

  const app = {
    home: appHome,
    driverPid: driver.pid,
    // What the driver and the application wrote to stderr so far.
    log: () => driverLog,
    title: () => request('GET', at('/title')),
    windowRect: () => request('GET', at('/window/rect')),
    screenshot: () => request('GET', at('/screenshot')),
    // Any other WebDriver request within the session, for element and input actions.
    command: (method, path, body) => request(method, at(path), body),
    execute: (script, args = []) => request('POST', at('/execute/sync'), { script, args }),
    executeAsync: (script, args = []) => request('POST', at('/execute/async'), { script, args }),
    // Sends one call through the page's bridge, with the token as the page
    // sends it, and gives back the envelope the host wrote.
    bridge: (cmd, args = {}) =>
      request('POST', at('/execute/async'), {
        script: `const done = arguments[arguments.length - 1];
          window.webkit.messageHandlers.ipc
            .postMessage(JSON.stringify({ cmd: arguments[0], args: arguments[1], token: window.__nuboBridgeToken }))
            .then(${replyText}).then((reply) => done(JSON.parse(reply)), (e) => done({ thrown: String(e) }));`,
        args: [cmd, args],
      }),
    // The envelope's text exactly as the host handed it back.
    bridgeText: (cmd, args = {}) =>
      request('POST', at('/execute/async'), {
        script: `const done = arguments[arguments.length - 1];
          window.webkit.messageHandlers.ipc
            .postMessage(JSON.stringify({ cmd: arguments[0], args: arguments[1], token: window.__nuboBridgeToken }))
            .then(${replyText}).then((reply) => done(reply), (e) => done({ thrown: String(e) }));`,
        args: [cmd, args],
      }),
    async waitFor(script, { timeoutMs = 15000 } = {}) {
      const end = Date.now() + timeoutMs;
      for (;;) {
        let value;
        try {
          value = await app.execute(script);
        } catch (error) {
          // While the start page hands over to the next document, the driver can answer
          // "unknown error" with no message: the script met no page. It is asked again.
          if (!/"error":"unknown error","message":""|no such frame/.test(error.message) || Date.now() > end) throw error;
        }
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out waiting for: ${script}`);
        await sleep(100);
      }
    },
    // Reloads the page and waits for the new page's frame. The old page's frame must not pass for
    // the new one's, and a script that meets the old page while it unloads is asked again.
    async reload({ timeoutMs = 30000 } = {}) {
      const unloading = (error) => {
        if (!/no such frame|unload/.test(error.message)) throw error;
      };
      await app.execute('window.__beforeReload = true; location.reload()').catch(unloading);
      const end = Date.now() + timeoutMs;
      for (;;) {
        try {
          const ready = await app.execute(
            "return !window.__beforeReload && document.querySelector('[data-testid=app-frame]') !== null");
          if (ready) return;
        } catch (error) {
          unloading(error);
        }
        if (Date.now() > end) throw new Error('timed out waiting for the reloaded page');
        await sleep(100);
      }
    },
    async close() {
      try {
        await request('DELETE', at(''));
      } catch {
        // The app may have ended by itself (quit_application).
      }
      driver.kill('SIGTERM');
      await new Promise((r) => driver.once('exit', r));
      await processesGone(appHome);
      if (ownHome) rmSync(appHome, { recursive: true, force: true, maxRetries: 10 });
    },
  };
  return app;
}

// A script that records every event the host sends into window[arrayName], in
// front of the page's own route. The page installs its route again whenever a
// view starts listening (its later scripts load after the first paint), so the
// recorder keeps itself in front and takes whatever route is set as the next.
export function recordEventsScript(arrayName) {
  return `window[${JSON.stringify(arrayName)}] = [];
    let next = window.__nuboEvent;
    const recorder = (name, payload) => {
      window[${JSON.stringify(arrayName)}].push([name, payload]);
      if (next) next(name, payload);
    };
    Object.defineProperty(window, '__nuboEvent', {
      configurable: true,
      get: () => recorder,
      set: (route) => { if (route !== recorder) next = route; },
    });`;
}
