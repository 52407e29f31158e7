// The frame in a desktop with a window manager (openbox) under Xvfb: a double click on a drag
// region maximises and restores the window, the page's alerts come as the application's own
// message windows, Ctrl+W with the waveform panel open closes the tab, and the player's keys are
// left to what is open above it. Driven by the real pointer and keys (xdotool).

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { focusMainWindow, mainWindow, pointerTo, pressKeys, screenshotRoot } from './desktop.mjs';
import { pageDriver, sleep, startInLibrary, tab } from './page-driver.mjs';
import { repoRoot, startApp } from './webdriver.mjs';

let app;
let home;
let library;
let windowManager;
const { click, find, gone } = pageDriver(() => app);
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();

function windowsNamed(pattern) {
  try {
    return xdotool('search', '--onlyvisible', '--name', pattern).split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

async function ok(cmd, args) {
  const reply = await app.bridge(cmd, args);
  assert.ok('ok' in reply, `${cmd}: ${JSON.stringify(reply)}`);
  return reply.ok;
}

const maximized = () => ok('plugin:window|is_maximized');

async function until(check, what, timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting until ${what}`);
    await sleep(100);
  }
}

// The screen point of an element's centre. xwininfo, not xdotool: under a window manager
// xdotool counts the frame's offset twice.
async function screenCentreOf(selector) {
  const box = await app.execute(`const box = document.querySelector(arguments[0]).getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2, innerHeight: window.innerHeight };`, [selector]);
  const info = execFileSync('xwininfo', ['-id', mainWindow()], { encoding: 'utf8' });
  const value = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(info)[1]);
  const viewTop = value('Absolute upper-left Y') + value('Height') - box.innerHeight;
  return { x: Math.round(value('Absolute upper-left X') + box.x), y: Math.round(viewTop + box.y) };
}

// Two presses as a hand makes them: each held a moment, so the first starts a window move.
async function doubleClickOn(selector) {
  const { x, y } = await screenCentreOf(selector);
  pointerTo(x, y);
  xdotool('mousedown', 1, 'sleep', 0.06, 'mouseup', 1, 'sleep', 0.15, 'mousedown', 1, 'sleep', 0.06, 'mouseup', 1);
}

// The page's size once the window manager's last resize has reached it.
async function settledLayout() {
  let last = '';
  for (let tries = 0; tries < 50; tries += 1) {
    const now = JSON.stringify(await app.execute('return [window.innerWidth, window.innerHeight];'));
    if (now === last) return;
    last = now;
    await sleep(200);
  }
}

// A hand's double click on a settled page, made again when a loaded machine
// stretched it into two single presses; the toggle itself must follow.
async function doubleClickUntil(selector, check, what) {
  for (let attempt = 1; ; attempt += 1) {
    await settledLayout();
    await doubleClickOn(selector);
    try {
      await until(check, what);
      return;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

before(async () => {
  windowManager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  await sleep(500);
  ({ app, home, library } = await startInLibrary('nubo-e2e-frame-'));
  focusMainWindow();
});

after(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  // Only this file runs under a window manager; the next ones find the bare server again.
  if (windowManager) {
    windowManager.kill('SIGTERM');
    await new Promise((r) => windowManager.once('exit', r));
  }
});

test('a double click on the header or the sidebar top bar maximises the window and another restores it', async () => {
  assert.equal(await maximized(), false);
  // A single press starts a move and nothing else.
  const { x, y } = await screenCentreOf('header > div[data-drag-region]');
  pointerTo(x, y);
  xdotool('click', 1);
  await sleep(800);
  assert.equal(await maximized(), false, 'one click maximised the window');
  // A press held and moved drags the window along.
  const left = () => Number(/Absolute upper-left X:\s+(-?\d+)/.exec(execFileSync('xwininfo', ['-id', mainWindow()], { encoding: 'utf8' }))[1]);
  const startLeft = left();
  pointerTo(x, y);
  xdotool('mousedown', 1);
  for (let step = 1; step <= 6; step += 1) {
    pointerTo(x - step * 10, y);
    await sleep(40);
  }
  xdotool('mouseup', 1);
  await until(() => left() <= startLeft - 40, 'the header drag moved the window left');

  await doubleClickUntil('header > div[data-drag-region]', maximized, 'the header double click maximised the window');
  await doubleClickUntil('aside > div[data-drag-region] h1', async () => !(await maximized()),
    'the sidebar double click restored the window');

  // A quick double click (over before the page reports the first press) works as well.
  await sleep(500);
  const quick = await screenCentreOf('header > div[data-drag-region]');
  pointerTo(quick.x, quick.y);
  xdotool('click', '--repeat', 2, '--delay', 90, 1);
  await until(maximized, 'the quick double click maximised the window');
  await sleep(500);
  const again = await screenCentreOf('header > div[data-drag-region]');
  pointerTo(again.x, again.y);
  xdotool('click', '--repeat', 2, '--delay', 90, 1);
  await until(async () => !(await maximized()), 'the quick double click restored the window');

  // Buttons inside a drag region stay buttons: a double click on New Project opens its dialog.
  await sleep(500);
  await doubleClickOn('header button');
  await find("//div[@role='dialog']//h2[normalize-space()='New Project']");
  assert.equal(await maximized(), false);
  pressKeys('Escape');
  await gone("//div[@role='dialog']");
});

test('"Open Nubo data folder" logs the configuration, and its failure is an alert titled Nubo', async () => {
  await app.execute(`window.__logged = [];
    const log = console.log;
    console.log = (...parts) => { window.__logged.push(parts); log(...parts); };`);
  const before = windowsNamed('^Nubo$');
  const { x, y } = await screenCentreOf('button[aria-label="Open Nubo data folder"]');
  pointerTo(x, y);
  xdotool('click', 1);
  // Nothing here opens folders, so the alert comes; the page is blocked until it is answered.
  await until(() => windowsNamed('^Nubo$').length === before.length + 1, 'an alert window appeared', 10000);
  assert.deepEqual(windowsNamed('^JavaScript'), []);
  const alert = windowsNamed('^Nubo$').find((id) => !before.includes(id));
  await sleep(500);
  screenshotRoot(join(repoRoot, 'build', 'e2e-frame-alert.png'));
  xdotool('windowfocus', '--sync', alert);
  xdotool('key', '--clearmodifiers', 'Return');
  await until(() => !windowsNamed('^Nubo$').includes(alert), 'the alert closed');

  const logged = await app.execute('return window.__logged');
  assert.deepEqual(logged, [['Nubo configuration:', {
    library_path: library,
    database_path: join(library, '.nubo.db'),
    ffmpeg_path: null,
    setup_complete: true,
  }]]);
  focusMainWindow();
});

test('the player keys are left to an open jobs panel and dialog; Ctrl+W closes the tab, not the waveform panel', async () => {
  const sources = join(home, 'sources');
  mkdirSync(sources, { recursive: true });
  const wav = join(sources, 'Tone.wav');
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i', 'sine=frequency=440:duration=30', wav]);
  const project = await ok('create_project', { name: 'Keys', projectType: 'single', libraryPath: library });
  await ok('create_track', { input: { project_id: project.id, title: 'Tone', master_file_path: wav } });

  await click("//nav[@aria-label='Sections']//button[normalize-space()='Library']");
  await click("//tr[@data-testid='library-row']//button[@title='Play']");
  await find("//div[@data-testid='player-bar']//button[@title='Pause']");
  await click("//button[@title='Toggle Mute']");
  const playing = () => app.execute(
    "return document.querySelector('[data-testid=player-bar] [title=Pause]') !== null");
  // Keys typed as a user does, with the focus on the page's body.
  const onBody = async (...keys) => {
    await app.execute('document.activeElement?.blur(); return true;');
    focusMainWindow();
    pressKeys(...keys);
    await sleep(400);
  };

  await click("//button[@title='Jobs']");
  await find("//section[@aria-label='Jobs']");
  await onBody('space');
  assert.equal(await playing(), true, 'Space under the jobs panel paused the player');
  await onBody('Escape');
  await gone("//section[@aria-label='Jobs']");
  assert.equal(await playing(), true, 'Escape that closed the jobs panel touched the player');

  await click("//header//button[normalize-space()='New Project']");
  await find("//div[@role='dialog']");
  await onBody('Escape');
  await gone("//div[@role='dialog']");
  assert.ok(await app.execute("return document.querySelector('[data-testid=player-bar]') !== null"),
    'Escape that closed the dialog emptied the player');

  // The waveform panel opens with w; Ctrl+W then closes the Library tab and leaves the panel open.
  await onBody('w');
  await find("//div[@data-testid='waveform-panel']");
  await onBody('ctrl+w');
  await gone(tab('Library'));
  assert.ok(await app.execute("return document.querySelector('[data-testid=waveform-panel]') !== null"),
    'Ctrl+W closed the waveform panel');
  await onBody('Escape');
  await gone("//div[@data-testid='player-bar']");
});

test('a first start on a dark desktop shows the setup wizard dark', async () => {
  process.env.GTK_THEME = 'Adwaita:dark';
  let wizardApp;
  try {
    wizardApp = await startApp();
  } finally {
    delete process.env.GTK_THEME;
  }
  try {
    await wizardApp.waitFor("return document.querySelector('[data-testid=setup-wizard]') !== null");
    assert.equal(await wizardApp.execute("return matchMedia('(prefers-color-scheme: dark)').matches"), true);
    await wizardApp.waitFor("return document.documentElement.classList.contains('dark')");
    await sleep(2700); // the root's fade-in
    writeFileSync(join(repoRoot, 'build', 'e2e-setup-wizard-dark-desktop.png'),
      Buffer.from(await wizardApp.screenshot(), 'base64'));
    await pageDriver(() => wizardApp).pictures('setup-wizard');
  } finally {
    await wizardApp.close();
  }
});
