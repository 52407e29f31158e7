// The settings page in the real window against the real back end: backups on demand
// followed by the header badge, the interval and library folder, a colour scheme made
// with the system's colour picker and carried through the system's file dialogs, the
// library-folder picker opening at the folder in the field, and FFmpeg installed from its
// dialog on a fresh home, each stage named as it happens.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { screenshotRoot } from './desktop.mjs';
import { button, pageDriver, sidebarItem, sleep, startInLibrary, tab } from './page-driver.mjs';
import { repoRoot } from './webdriver.mjs';

let app;
let home;
let library;

const dataDir = () => join(home, '.local/share/com.tombrefi.nubo');

before(async () => {
  ({ app, home, library } = await startInLibrary('nubo-e2e-settings-'));
  await sleep(2600); // the root's fade-in, before the first picture
  await openSettings();
});

after(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

const { find, click, type, gone, screenshot, pictures } = pageDriver(() => app);
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();

// The view waits for the configuration and the stored settings; on a busy machine that took
// over the default ten seconds.
async function openSettings() {
  await click(sidebarItem('Settings'));
  await find(button('Save Settings'), { timeoutMs: 30000 });
}

const textOf = (testId) => app.execute(`return document.querySelector('[data-testid=${testId}]')?.textContent ?? null`);
const waitForTextOf = (testId, text, options) =>
  app.waitFor(`return document.querySelector('[data-testid=${testId}]')?.textContent === ${JSON.stringify(text)}`, options);
const pageText = () => app.execute('return document.body.innerText');
const fieldValue = (id) => app.execute(`return document.getElementById(${JSON.stringify(id)}).value`);

// Select all, delete, type: keys as a user presses them, so the page hears every change.
async function replaceField(id, text) {
  const xpath = `//input[@id='${id}']`;
  await type(xpath, '\uE009a\uE000\uE003');
  if (text) await type(xpath, text);
  assert.equal(await fieldValue(id), text);
}

// Every text the backup message and the header badge show, in order, however briefly.
async function recordBackupTexts() {
  await app.execute(`
    window.__seen = { message: [], badge: [] };
    const note = (list, text) => { if (text && list.at(-1) !== text) list.push(text); };
    const look = () => {
      note(window.__seen.message, document.querySelector('[data-testid=backup-message]')?.textContent);
      note(window.__seen.badge, document.querySelector('[data-testid=backup-status]')?.textContent);
    };
    window.__seenObserver?.disconnect();
    window.__seenObserver = new MutationObserver(look);
    window.__seenObserver.observe(document.body, { subtree: true, childList: true, characterData: true });
    return true;`);
}
const seen = () => app.execute('return window.__seen');

// The newest visible window of a name, focused by hand: no window manager runs under Xvfb.
async function newestWindow(name) {
  const end = Date.now() + 10000;
  for (;;) {
    let windows = [];
    try {
      windows = xdotool('search', '--onlyvisible', '--name', name).split('\n').filter(Boolean);
    } catch {
      // xdotool exits 1 while nothing matches
    }
    if (windows.length > 0) {
      await sleep(1000);
      xdotool('windowfocus', '--sync', windows.at(-1));
      return windows.at(-1);
    }
    if (Date.now() > end) throw new Error(`no window named ${name}`);
    await sleep(100);
  }
}

// Waits until the dialog's window is no longer shown.
async function dialogClosed(name, window) {
  for (let wait = 0; wait < 50; wait += 1) {
    let shown = [];
    try {
      shown = xdotool('search', '--onlyvisible', '--name', name).split('\n');
    } catch {
      // xdotool exits 1 while nothing matches
    }
    if (!shown.includes(window)) return;
    await sleep(100);
  }
  throw new Error(`the dialog ${window} stayed open`);
}

// The system's file dialogs: the location field takes the whole path, Enter chooses it.
async function chooseInFileDialog(name, path) {
  const window = await newestWindow(name);
  xdotool('key', '--clearmodifiers', 'ctrl+l');
  await sleep(300);
  xdotool('key', '--clearmodifiers', 'ctrl+a');
  xdotool('type', '--delay', 20, path);
  await sleep(300);
  xdotool('key', 'Return');
  for (let wait = 0; wait < 50; wait += 1) {
    try {
      xdotool('search', '--onlyvisible', '--name', name);
    } catch {
      return;
    }
    await sleep(100);
  }
  throw new Error(`the dialog ${window} did not take ${path}`);
}

// The system's colour picker: "+" opens its editor, whose field takes a "#rrggbb" colour.
async function pickColour(fieldXpath, hex) {
  await click(fieldXpath);
  const window = await newestWindow('^Select Colou?r$');
  xdotool('mousemove', '--window', window, 36, 236, 'click', 1); // the custom colour button
  await sleep(500);
  xdotool('mousemove', '--window', window, 290, 28, 'click', 1); // the editor's colour field
  xdotool('key', '--clearmodifiers', 'ctrl+a');
  xdotool('type', '--delay', 20, hex);
  xdotool('key', 'Return');
  await sleep(300);
  xdotool('key', 'Return'); // Select
  await sleep(500);
}

const colourField = (mode, label) => `//fieldset[@aria-label='${mode}']//input[@type='color'][@aria-label='${label}']`;
const schemeRows = () =>
  app.execute("return [...document.querySelectorAll('[data-testid=color-scheme]')].map((row) => row.textContent)");
const storedSetting = async (key) => {
  const { ok: settings } = await app.bridge('get_app_settings', {});
  return settings.find((setting) => setting.key === key)?.value;
};

test('Backup Now: a copy that fails says why, one that works says so, in the page and in the header', async () => {
  await find("//*[normalize-space()='No backup exists yet.']");

  // A file where the backup folder should be: the command starts the copy, the copy fails.
  writeFileSync(join(dataDir(), 'backups'), 'not a folder');
  await recordBackupTexts();
  await click(button('Backup Now'));
  await app.waitFor("return document.querySelector('[data-testid=backup-message]').textContent.startsWith('Failed: ')");
  const failure = await textOf('backup-message');
  assert.match(failure, /^Failed: .+/);
  await waitForTextOf('backup-status', 'Backup failed');
  const tooltip = await app.execute("return document.querySelector('[data-testid=backup-status]').title");
  assert.equal(`Failed: ${tooltip}`, failure, 'the badge tells the same reason');
  assert.equal((await seen()).message[0], 'Backing up…');
  assert.ok((await pageText()).includes('No backup exists yet.'));
  await screenshot('settings-badge-failed');

  // A library large enough that the copy takes a moment, so its badge can be seen.
  rmSync(join(dataDir(), 'backups'));
  await app.executeAsync(`
    const done = arguments[0];
    const ipc = (cmd, args) => window.webkit.messageHandlers.ipc.postMessage(
      JSON.stringify({ cmd, args, token: window.__nuboBridgeToken }));
    (async () => {
      const text = 'x'.repeat(1 << 20);
      for (let n = 0; n < 60; n += 1) await ipc('create_task', { title: 'Padding ' + n, description: text });
      done(true);
    })();`);

  await recordBackupTexts();
  await click(button('Backup Now'));
  await waitForTextOf('backup-status', 'Backing up…', { timeoutMs: 5000 });
  await screenshot('settings-badge-running');
  await waitForTextOf('backup-message', 'Backup written.', { timeoutMs: 30000 });
  assert.equal(await textOf('backup-status'), 'Backed up');
  const { message, badge } = await seen();
  assert.deepEqual(message, ['Backing up…', 'Backup written.']);
  assert.deepEqual(badge.slice(-2), ['Backing up…', 'Backed up']);
  await screenshot('settings-badge-done');

  const backupFile = join(dataDir(), 'backups/nubo_backup.db');
  assert.ok(existsSync(backupFile));
  const lastBackup = /Last backup: (.+)/.exec(await pageText())?.[1];
  assert.ok(lastBackup, 'the page shows when the last backup was written');

  // A second backup a second later moves "Last backup:" on.
  await sleep(1100);
  await click(button('Backup Now'));
  await app.waitFor(`return /Last backup: /.test(document.body.innerText) &&
    !document.body.innerText.includes(${JSON.stringify(`Last backup: ${lastBackup}`)})`, { timeoutMs: 30000 });
  // The message goes after its moment, the badge after its own.
  await app.waitFor("return document.querySelector('[data-testid=backup-status]') === null", { timeoutMs: 10000 });
  await waitForTextOf('backup-message', '');
});

test('the interval is saved and read back; a library folder that does not exist is refused', async () => {
  await replaceField('backup-interval', '0');
  await click(button('Save Settings'));
  await waitForTextOf('save-message', 'Saved.');
  assert.equal(await storedSetting('backup_interval_minutes'), '0');

  // Shown again, the page reads what was stored.
  await click("//button[@aria-label='Close Settings']");
  await gone(tab('Settings'));
  await openSettings();
  await app.waitFor("return document.getElementById('backup-interval').value === '0'");

  const configBefore = readFileSync(join(dataDir(), 'config.json'), 'utf8');
  await replaceField('library-folder', join(home, 'No Such Folder'));
  await click(button('Save Settings'));
  await waitForTextOf('save-message', `Error: The library folder "${join(home, 'No Such Folder')}" is not an existing folder.`);
  await replaceField('library-folder', '');
  await click(button('Save Settings'));
  await waitForTextOf('save-message', 'Error: The library folder cannot be empty.');
  assert.equal(readFileSync(join(dataDir(), 'config.json'), 'utf8'), configBefore);
  await replaceField('library-folder', library);
});

test('the library-folder picker opens at the folder in the field: Open takes it as it is, a typed path is taken too', async () => {
  const crates = join(home, 'Crates');
  const stems = join(home, 'Stems');
  mkdirSync(crates);
  mkdirSync(stems);
  await replaceField('library-folder', crates);

  // Opened on that folder, Open is usable at once: Enter with nothing picked chooses the folder shown.
  await click("//button[@aria-label='Choose library folder']");
  const window = await newestWindow('^Select Folder$');
  screenshotRoot(join(repoRoot, 'build', 'e2e-settings-library-picker.png'));
  xdotool('key', 'Return');
  await dialogClosed('^Select Folder$', window);
  await app.waitFor(`return document.getElementById('library-folder').value === ${JSON.stringify(crates)}`);

  // The location field takes a typed path, whatever folder the picker shows.
  await click("//button[@aria-label='Choose library folder']");
  await chooseInFileDialog('^Select Folder$', stems);
  await app.waitFor(`return document.getElementById('library-folder').value === ${JSON.stringify(stems)}`);
  // Nothing is stored until Save Settings; the field goes back to the library in use.
  assert.equal(JSON.parse(readFileSync(join(dataDir(), 'config.json'), 'utf8')).library_path, library);
  await replaceField('library-folder', library);
});

test('a colour scheme made with the colour picker is activated, exported and imported through the system dialogs', async () => {
  const rootToken = (name) =>
    app.execute(`return getComputedStyle(document.documentElement).getPropertyValue(${JSON.stringify(name)}).trim()`);
  const frameBackground = () =>
    app.execute("return getComputedStyle(document.querySelector('[data-testid=app-frame]')).backgroundColor");

  await click(button('New Scheme'));
  await type("//input[@id='scheme-name']", 'Dusk  Violet');
  await pickColour(colourField('Light', 'Primary'), '#7c3aed');
  await pickColour(colourField('Light', 'Background'), '#fdf6e3');
  const form = await app.execute("return document.querySelector('fieldset[aria-label=Light]').textContent");
  assert.ok(form.includes('262.1 83.3% 57.8%') && form.includes('43.8 86.7% 94.1%'), form);
  await screenshot('settings-scheme-form');
  await click(button('Save'));
  await app.waitFor("return document.querySelectorAll('[data-testid=color-scheme]').length === 1");

  assert.equal(await frameBackground(), 'rgb(255, 255, 255)');
  await app.execute("document.querySelector('[data-testid=color-scheme]').scrollIntoView({ block: 'center' }); return true;");
  await screenshot('settings-scheme-inactive');
  await click("//*[@data-testid='color-scheme']//button[@aria-label='Activate']");
  await app.waitFor("return document.documentElement.style.getPropertyValue('--background') !== ''");
  assert.equal(await rootToken('--primary'), '262.1 83.3% 57.8%');
  assert.equal(await rootToken('--background'), '43.8 86.7% 94.1%');
  assert.equal(await frameBackground(), 'rgb(253, 246, 227)');
  await screenshot('settings-scheme-active');
  const [stored] = JSON.parse(await storedSetting('color_schemes'));
  assert.equal(await storedSetting('active_color_scheme'), stored.id);

  const exported = join(home, 'dusk.nubo-scheme.json');
  await click("//*[@data-testid='color-scheme']//button[@aria-label='Export']");
  await chooseInFileDialog('^Save File$', exported);
  for (let wait = 0; wait < 50 && !existsSync(exported); wait += 1) await sleep(100);
  assert.deepEqual(JSON.parse(readFileSync(exported, 'utf8')), stored);
  assert.equal(stored.name, 'Dusk  Violet');

  await click(button('Import'));
  await chooseInFileDialog('^Open File$', exported);
  await app.waitFor("return document.querySelectorAll('[data-testid=color-scheme]').length === 2");
  const both = JSON.parse(await storedSetting('color_schemes'));
  assert.deepEqual(both.map((scheme) => scheme.name), ['Dusk  Violet', 'Dusk  Violet']);
  assert.notEqual(both[1].id, both[0].id);
  assert.deepEqual(both[1].seeds, stored.seeds);

  // A file that is JSON but no scheme: a clear message, and the list as it was.
  const broken = join(home, 'broken.nubo-scheme.json');
  writeFileSync(broken, JSON.stringify({ name: 'Half', seeds: { light: stored.seeds.light } }));
  await click(button('Import'));
  await chooseInFileDialog('^Open File$', broken);
  await find(`//p[@role='alert'][contains(., 'holds no usable colour scheme: the scheme has no dark colours')]`);
  assert.equal((await schemeRows()).length, 2);
  assert.equal(JSON.parse(await storedSetting('color_schemes')).length, 2);

  await click("//*[@data-testid='color-scheme']//button[@aria-label='Deactivate']");
  await app.waitFor("return document.documentElement.style.getPropertyValue('--background') === ''");
  assert.equal(await frameBackground(), 'rgb(255, 255, 255)');
});

test('the page in light and dark', async () => {
  await app.execute('document.querySelector("main").scrollTop = 0; return true;');
  for (const [mode, dark] of [['light', false], ['dark', true]]) {
    await app.execute('document.documentElement.classList.toggle("dark", arguments[0]); return true;', [dark]);
    await app.execute('document.querySelector("main").scrollTop = 0; return true;');
    await screenshot(`settings-top-${mode}`);
    await app.execute('document.querySelector("main").scrollTop = 100000; return true;');
    await screenshot(`settings-bottom-${mode}`);
  }
  await app.execute('document.documentElement.classList.remove("dark"); return true;');
  // The two imported schemes listed, at both sizes.
  await pictures('settings-schemes', () =>
    app.execute("document.querySelector('[data-testid=color-scheme]').scrollIntoView({ block: 'center' }); return true;"));
});

test('FFmpeg installed from its dialog on a fresh home', async () => {
  const status = () => textOf('ffmpeg-status');
  await app.waitFor("return document.querySelector('[data-testid=ffmpeg-status]').textContent === 'Not foundRe-check'");
  await click(button('Auto-install ffmpeg'));
  // This build names no download, so the dialog says what it does instead: adopt the system's.
  await find(`//div[@role='dialog']//*[normalize-space()=${JSON.stringify(
    'Nubo will use the FFmpeg installed on this system: it looks for ffmpeg on the PATH, checks that it runs and records where it is.',
  )}]`);
  await pictures('settings-ffmpeg-dialog');

  // Every text the dialog shows, however briefly, until it closes.
  await app.execute(`
    window.__dialogTexts = [];
    const look = () => {
      const text = document.querySelector('[role=dialog]')?.textContent;
      if (text && window.__dialogTexts.at(-1) !== text) window.__dialogTexts.push(text);
    };
    window.__dialogObserver = new MutationObserver(look);
    window.__dialogObserver.observe(document.body, { subtree: true, childList: true, characterData: true });
    return true;`);
  await find("//div[@role='dialog']//h2[normalize-space()='Set Up FFmpeg']");
  await click(`//div[@role='dialog']${button('Set Up')}`);
  await gone("//div[@role='dialog']", { timeoutMs: 30000 });
  const shown = await app.execute('window.__dialogObserver.disconnect(); return window.__dialogTexts;');

  const systemFfmpeg = execFileSync('sh', ['-c', 'command -v ffmpeg'], { encoding: 'utf8' }).trim();
  // What the back end reports while adopting; reports that come together may show only the last.
  const stages = ['Starting…', `Using the system's ffmpeg: ${systemFfmpeg}`, 'Checking that it runs…', 'Done'];
  const stageOf = (text) => stages.findIndex((stage) => text.startsWith(`Set Up FFmpegClose${stage}`));
  const order = shown.map(stageOf);
  assert.ok(order.every((at) => at >= 0), `only the adopting stages: ${JSON.stringify(shown)}`);
  assert.deepEqual(order, [...order].sort(), `the stages in order: ${JSON.stringify(shown)}`);
  assert.ok(order.some((at) => at === 1 || at === 2), `a stage that names the work: ${JSON.stringify(shown)}`);
  assert.ok(shown.every((text) => text.endsWith('CancelSetting up…')), JSON.stringify(shown));
  for (const text of shown) assert.doesNotMatch(text, /download|extract|installing/i);
  await app.waitFor(`return document.querySelector('[data-testid=ffmpeg-status]').textContent.startsWith('Found at ')`);
  assert.equal(await status(), `Found at ${systemFfmpeg}Re-check`);
  assert.equal(await fieldValue('ffmpeg-path'), systemFfmpeg);
  assert.equal(JSON.parse(readFileSync(join(dataDir(), 'config.json'), 'utf8')).ffmpeg_path, systemFfmpeg);
  await find(button('Re-install ffmpeg'));
});
