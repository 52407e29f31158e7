// A new user's first start in the real window: the setup wizard walked with the
// real folder picker and the system's FFmpeg, then the frame's tabs, keys and
// native menu, and a restart that brings the tabs back.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { clickAt, dragBy, focusMainWindow, pressKeys, screenCentreOf, screenshotRoot, typeText } from './desktop.mjs';
import { repoRoot, startApp } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const home = mkdtempSync(join(tmpdir(), 'nubo-e2e-first-'));
const library = join(home, 'Music Library');
const configFile = join(home, '.local/share/com.tombrefi.nubo/config.json');
const systemFfmpeg = execFileSync('sh', ['-c', 'command -v ffmpeg'], { encoding: 'utf8' }).trim();

let app;
before(async () => {
  mkdirSync(library);
  app = await startApp({ home });
  await app.waitFor("return document.querySelector('[data-testid=setup-wizard]') !== null", { timeoutMs: 30000 });
  await sleep(2600); // the root's fade-in, before the first picture
});
after(async () => {
  await app?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

// Marks the first button whose text starts with `text`, so the pointer can find it.
async function buttonSelector(text) {
  const found = await app.execute(
    `document.querySelectorAll('[data-e2e-target]').forEach((e) => e.removeAttribute('data-e2e-target'));
     const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim().startsWith(arguments[0]));
     if (!button) return false;
     button.setAttribute('data-e2e-target', '');
     return true;`,
    [text],
  );
  assert.ok(found, `a button "${text}" is shown`);
  return '[data-e2e-target]';
}

async function click(text) {
  const point = await screenCentreOf(app, await buttonSelector(text));
  clickAt(point.x, point.y);
}

const pageText = () => app.execute('return document.body.innerText');
const waitForText = (text) => app.waitFor(`return document.body.innerText.includes(${JSON.stringify(text)})`);
const stripTitles = () =>
  app.execute("return [...document.querySelectorAll('[role=tab]')].map((tab) => tab.textContent)");
const activeTab = () => app.execute("return document.querySelector('[role=tab][aria-selected=true]').textContent");

async function picture(name) {
  for (const [mode, dark] of [['light', false], ['dark', true]]) {
    await app.execute('document.documentElement.classList.toggle("dark", arguments[0]); return true;', [dark]);
    await sleep(250);
    writeFileSync(join(repoRoot, 'build', `e2e-${name}-${mode}.png`), Buffer.from(await app.screenshot(), 'base64'));
  }
  await app.execute('document.documentElement.classList.remove("dark"); return true;');
}

async function waitForWindow(name) {
  for (let tries = 0; tries < 50; tries += 1) {
    try {
      return execFileSync('xdotool', ['search', '--onlyvisible', '--name', name], { encoding: 'utf8' }).trim();
    } catch {
      await sleep(100);
    }
  }
  throw new Error(`no window named ${name}`);
}

test('a first start walks the wizard to the application with a picked folder and the system FFmpeg', async () => {
  await picture('wizard-1');
  await click('Choose Custom Location');
  await waitForWindow('^Select Folder$');
  // The picker opens in the home folder, where the library folder waits.
  pressKeys('ctrl+l');
  typeText('Music Library');
  pressKeys('Return');
  await waitForText(`Selected: ${library}`);

  await click('Continue');
  await waitForText('Nubo requires FFmpeg for audio conversion and export.');
  await picture('wizard-2');
  await click('Check for FFmpeg');
  await waitForText('FFmpeg was not found on your system.');
  await picture('wizard-2-not-found');
  await click('Install FFmpeg Automatically');
  await waitForText('Nubo is configured and ready to use.');
  assert.match(await pageText(), /FFmpeg:\s*Ready/);
  assert.equal(JSON.parse(readFileSync(configFile, 'utf8')).ffmpeg_path, systemFfmpeg);
  await picture('wizard-3');

  await click('Back');
  await waitForText('FFmpeg is installed');
  assert.ok((await pageText()).includes(systemFfmpeg));
  await picture('wizard-2-found');
  await click('Continue');
  await click('Finish Setup');
  await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null");

  assert.ok(existsSync(join(library, '.nubo.db')), 'the database is made in the library');
  assert.ok(existsSync(join(library, 'projects')), 'the projects folder is made');
  assert.deepEqual(JSON.parse(readFileSync(configFile, 'utf8')), {
    library_path: library,
    database_path: join(library, '.nubo.db'),
    ffmpeg_path: systemFfmpeg,
    setup_complete: true,
  });
});

test('the frame: sidebar tabs, a drag that reorders, Ctrl+W closing one tab, and a native menu item', async () => {
  for (const section of ['Projects', 'Artists', 'Tasks', 'Library']) await click(section);
  await app.waitFor("return document.querySelectorAll('[role=tab]').length === 5");
  assert.deepEqual(await stripTitles(), ['Dashboard', 'Projects', 'Artists', 'Tasks', 'Library']);
  assert.equal(await activeTab(), 'Library');

  // A press with a short movement is a click: it activates and moves nothing.
  await dragBy(await screenCentreOf(app, '[data-tab-id^="/artists-"]'), 5);
  await app.waitFor("return document.querySelector('[role=tab][aria-selected=true]').textContent === 'Artists'");
  assert.deepEqual(await stripTitles(), ['Dashboard', 'Projects', 'Artists', 'Tasks', 'Library']);
  // A longer drag of Tasks onto Projects puts it there.
  const projects = await screenCentreOf(app, '[data-tab-id^="/projects-"]');
  const tasks = await screenCentreOf(app, '[data-tab-id^="/tasks-"]');
  await dragBy(tasks, projects.x - tasks.x);
  await app.waitFor("return [...document.querySelectorAll('[role=tab]')][1].textContent === 'Tasks'");
  assert.deepEqual(await stripTitles(), ['Dashboard', 'Tasks', 'Projects', 'Artists', 'Library']);

  // Ctrl+W is both a page shortcut and a menu accelerator: one press closes one tab.
  await click('Projects');
  await app.waitFor("return document.querySelector('[role=tab][aria-selected=true]').textContent === 'Projects'");
  focusMainWindow();
  pressKeys('ctrl+w');
  await app.waitFor("return document.querySelectorAll('[role=tab]').length < 5");
  await sleep(500);
  assert.deepEqual(await stripTitles(), ['Dashboard', 'Tasks', 'Artists', 'Library']);
  assert.equal(await activeTab(), 'Library');

  // File > Settings, clicked in the native menu bar above the page. A menu that was
  // slow to open under load is closed and opened again.
  const settingsActive = "return document.querySelector('[role=tab][aria-selected=true]')?.textContent === 'Settings'";
  for (let attempt = 1; ; attempt += 1) {
    clickAt(60, 12);
    await sleep(400 * attempt);
    screenshotRoot(join(repoRoot, 'build', 'e2e-native-file-menu.png'));
    clickAt(110, 63);
    try {
      await app.waitFor(settingsActive, { timeoutMs: 3000 });
      break;
    } catch (error) {
      if (attempt === 3) throw error;
      pressKeys('Escape');
    }
  }
  assert.deepEqual(await stripTitles(), ['Dashboard', 'Tasks', 'Artists', 'Library', 'Settings']);
  await picture('frame');
});

test('a restart on the same home opens the library and brings the tabs back, with the dashboard active', async () => {
  const before = await stripTitles();
  await app.close();
  app = await startApp({ home });
  await app.waitFor("return document.querySelectorAll('[role=tab]').length > 1");
  assert.deepEqual(await stripTitles(), before);
  assert.equal(await activeTab(), 'Dashboard');
  // The page's storage lives with the application's data, nowhere else and never in the library.
  assert.ok(existsSync(join(home, '.local/share/com.tombrefi.nubo/webview')), 'website data is kept with the app data');
  const dataFolders = readdirSync(join(home, '.local/share'), { withFileTypes: true }).filter((e) => e.isDirectory());
  assert.deepEqual(dataFolders.map((entry) => entry.name), ['com.tombrefi.nubo']);
  assert.deepEqual(readdirSync(library).sort(), ['.nubo.db', 'projects']);
});
