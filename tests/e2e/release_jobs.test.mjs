// A release defined in the wizard and built from the project workspace with the real FFmpeg: the
// sidebar's Jobs button counts the running job, the jobs panel follows it track by track and then
// lists the finished job, whose history is saved as CSV through the GTK save dialog; a track deleted
// while the wizard is open makes Create Release say what happened.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { pageDriver, sleep } from './page-driver.mjs';
import { homeWithLibrary, repoRoot, startApp } from './webdriver.mjs';

const elementKey = 'element-6066-11e4-a52e-4f735466cecf';
const keys = { enter: '\uE007', backspace: '\uE003' };

let app;
let home;
let library;
let project;

async function ok(cmd, args = {}) {
  const reply = await app.bridge(cmd, args);
  assert.ok('ok' in reply, `${cmd} failed: ${JSON.stringify(reply)}`);
  return reply.ok;
}

const { find, click, type, gone, pictures } = pageDriver(() => app);

// Erasing then the new text, as a user replaces what a field holds.
const retype = (xpath, text) => type(xpath, `${keys.backspace.repeat(6)}${text}`);
const textOf = (xpath) => app.execute(`return document.evaluate(arguments[0], document, null,
  XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue?.textContent ?? null`, [xpath]);
const button = (label) => `//button[normalize-space()=${JSON.stringify(label)}]`;
const dialog = "//div[@role='dialog']";
const card = (id) => `//div[@data-testid='format-${id}']`;
const panel = "//section[@aria-label='Jobs']";

async function choose(formatId, label, option) {
  const trigger = `${card(formatId)}//label[normalize-space()=${JSON.stringify(label)}]/following-sibling::button`;
  // On a busy machine the list may still be placing itself over its trigger when the click
  // lands, on a neighbour of the option: the choice shown is checked, and made again if it is not.
  for (let attempt = 1; ; attempt += 1) {
    await click(trigger);
    await click(`//*[@role='option'][normalize-space()=${JSON.stringify(option)}]`);
    await gone("//*[@role='listbox']");
    const shown = (await textOf(trigger)).trim();
    if (shown === option) return;
    if (attempt === 3) assert.fail(`${label} shows ${shown} after three choices of ${option}`);
  }
}

async function screenshot(name) {
  await app.execute("for (const box of document.querySelectorAll('[role=dialog] .overflow-y-auto')) box.scrollTop = 0");
  await app.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
  writeFileSync(join(repoRoot, 'build', `e2e-jobs-${name}.png`), Buffer.from(await app.screenshot(), 'base64'));
}

// The root's "dark" class is what the theme switch sets; a modal dialog covers the switch itself.
async function screenshotsInBothThemes(name) {
  await screenshot(`${name}-light`);
  await app.execute("document.documentElement.classList.add('dark')");
  await screenshot(`${name}-dark`);
  await app.execute("document.documentElement.classList.remove('dark')");
}

const visibleSaveDialogs = () => {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Save File$'], { encoding: 'utf8' })
      .trim().split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
};

// Names the file in the GTK save dialog as a user would: the name field, a whole path, Enter.
// The dialog may still be settling when it first shows, so the keys are sent again until it closes.
async function saveInFileDialog(path) {
  const end = Date.now() + 10000;
  while (visibleSaveDialogs().length === 0) {
    if (Date.now() > end) throw new Error('the save dialog did not appear');
    await sleep(100);
  }
  for (let attempt = 0; attempt < 3; attempt += 1) {
    const [window] = visibleSaveDialogs();
    if (!window) return;
    await sleep(300);
    execFileSync('xdotool', ['windowfocus', '--sync', window]);
    execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+a']);
    execFileSync('xdotool', ['type', '--delay', '5', path]);
    execFileSync('xdotool', ['key', '--clearmodifiers', 'Return']);
    for (let wait = 0; wait < 20 && visibleSaveDialogs().length > 0; wait += 1) await sleep(100);
  }
  if (visibleSaveDialogs().length > 0) throw new Error(`the save dialog did not take ${path}`);
}

const probe = (file) => JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-show_format', '-of', 'json', file],
  { encoding: 'utf8' }));

before(async () => {
  ({ home, library } = homeWithLibrary('nubo-e2e-jobs-', {
    ffmpegPath: execFileSync('which', ['ffmpeg'], { encoding: 'utf8' }).trim(),
  }));
  app = await startApp({ home });
  await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null");

  // The project and its tracks are not the subject here: they go in through the bridge.
  project = await ok('create_project', { name: 'Night Drive', projectType: 'ep', libraryPath: library });
  // Long enough that the export is still running while the page is looked at.
  for (const [title, frequency] of [['Intro', 330], ['Outro', 440]]) {
    const wav = join(home, `${title}.wav`);
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `sine=frequency=${frequency}:duration=60`, '-ac', '2',
      '-ar', '48000', '-c:a', 'pcm_s24le', '-y', wav]);
    await ok('create_track', { input: { project_id: project.id, title, master_file_path: wav } });
  }
  await app.execute(`localStorage.setItem('nubo:tabs', JSON.stringify([
    { id: 'dashboard', type: 'page', route: '/', title: 'Dashboard' },
    { id: 'project-' + arguments[0].id, type: 'detail', route: '/projects/detail', title: arguments[0].name, data: arguments[0] },
  ]))`, [project]);
  await app.reload();
  await click(`//*[@role='tab'][normalize-space()=${JSON.stringify(project.name)}]`);
});

after(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

// The row's buttons show under the pointer: scroll the row to `block`, move onto
// it, then press its Build button there.
async function pressBuildOnRow(row, block) {
  const build = await find(`${row}${button('Build')}`);
  await app.execute(`arguments[0].scrollIntoView({ block: "${block}" })`, [{ [elementKey]: await find(row) }]);
  await app.command('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [
      { type: 'pointerMove', duration: 0, origin: { [elementKey]: await find(row) }, x: 0, y: 0 },
      { type: 'pointerMove', duration: 100, origin: { [elementKey]: build }, x: 0, y: 0 },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ] }] });
  await app.command('DELETE', '/actions');
}

test('a release of two tracks in two formats defined through the wizard', async () => {
  await click(button('New Release'));
  await type("//input[@id='release-name']", `Night Drive${keys.enter}`);
  await find("//*[normalize-space()='2 of 2 tracks included']");
  await click(button('Next'));

  // MP3 at 192 kbps, normalised; FLAC at 16 bits and 44.1 kHz.
  await choose('mp3', 'Bitrate', '192 kbps');
  await click(`${card('mp3')}//button[@role='switch']`);
  const lufs = `${card('mp3')}//input[@type='number']`;
  await retype(lufs, '-80');
  await find(`${card('mp3')}//p[normalize-space()='Enter a LUFS target from -70 to -5.']`);
  assert.equal(await app.execute(`return document.evaluate(arguments[0], document, null,
    XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue.disabled`, [button('Next')]), true);
  await retype(lufs, '-16');
  await choose('flac', 'Bit depth', '16-bit');
  await choose('flac', 'Sample rate', '44.1 kHz');
  await screenshotsInBothThemes('wizard-formats');

  await click(button('Next'));
  assert.equal(await textOf(`${dialog}//ul[@aria-label='Output formats']`),
    'MP3 192 kbps, normalized -16 LUFSFLAC 16-bit, 44.1 kHz');
  assert.equal(await textOf(`${dialog}//ol[@aria-label='Track order']`), '1Intro2Outro');
  await click(button('Create Release'));
  const row = await find("//div[@data-release-id][contains(., 'Night Drive')]");
  assert.equal(await app.execute("return document.querySelector('[role=dialog]')"), null);

  // What the wizard sent is what the back end stored.
  const releaseId = await app.command('GET', `/element/${row}/attribute/data-release-id`);
  const detail = await ok('get_release_detail', { releaseId });
  assert.deepEqual(detail.tracks.map((entry) => entry.track_title), ['Intro', 'Outro']);
  const formats = Object.fromEntries(detail.formats.map(({ format, bitrate, bit_depth, sample_rate, normalize, lufs_target }) =>
    [format, { bitrate, bit_depth, sample_rate, normalize, lufs_target }]));
  assert.deepEqual(formats, {
    mp3: { bitrate: 192, bit_depth: null, sample_rate: null, normalize: true, lufs_target: -16 },
    flac: { bitrate: null, bit_depth: 16, sample_rate: 44100, normalize: false, lufs_target: null },
  });
});

// The dialog host keeps the wizard between openings; whatever step it was closed on, it opens on Info
// with the focus in Release Name.
test('every opening of the wizard puts the focus in Release Name, whatever step the last one was closed on', async () => {
  const focusedId = () => app.execute('return document.activeElement?.id ?? null');
  const inName = async () => {
    await find(`${dialog}//li[@aria-current='step'][normalize-space()='1Info']`);
    await app.waitFor("return document.activeElement?.id === 'release-name'", { timeoutMs: 5000 })
      .catch(async () => assert.fail(`the focus is on ${await app.execute(
        'const a = document.activeElement; return a ? a.outerHTML.slice(0, 120) : null')}`));
  };
  const escape = async () => {
    await app.command('POST', '/actions', { actions: [{ type: 'key', id: 'keys', actions: [
      { type: 'keyDown', value: '\uE00C' }, { type: 'keyUp', value: '\uE00C' }] }] });
    await app.waitFor("return document.querySelector('[role=dialog]') === null");
  };
  for (const [step, nexts] of [['Tracks', 0], ['Formats', 1], ['Summary', 2]]) {
    await click(button('New Release'));
    await inName();
    await type("//input[@id='release-name']", `Draft${keys.enter}`);
    await find("//*[normalize-space()='2 of 2 tracks included']");
    for (let at = 0; at < nexts; at += 1) await click(button('Next'));
    await find(`${dialog}//li[@aria-current='step'][contains(., ${JSON.stringify(step)})]`);
    await escape();
  }
  await click(button('New Release'));
  await inName();
  assert.equal(await focusedId(), 'release-name');
  assert.equal(await app.execute("return document.getElementById('release-name').value"), '');
  await pictures('release-wizard-reopened');
  await escape();
  assert.deepEqual((await ok('get_releases', { projectId: project.id })).map((release) => release.name), ['Night Drive']);
});

test('built from the workspace, the job is counted on the Jobs button and followed in the panel', async () => {
  // Every state the Jobs button and the panel go through, as the page draws them.
  await app.execute(`window.__jobsSeen = { button: [], rows: [] };
    const note = (list, text) => { if (list.at(-1) !== text) list.push(text); };
    const record = () => {
      note(window.__jobsSeen.button, document.querySelector('button[title=Jobs]').textContent);
      const rows = [...document.querySelectorAll('[data-testid=job-row]')].map((row) => row.textContent);
      if (rows.length) note(window.__jobsSeen.rows, rows[0]);
    };
    new MutationObserver(record).observe(document.body, { subtree: true, childList: true, characterData: true });`);
  await click("//button[@title='Jobs']");
  await find(`${panel}//p[normalize-space()='No jobs yet.']`);

  const row = "//div[@data-release-id][contains(., 'Night Drive')]";
  await pressBuildOnRow(row, 'center');

  await find(`${panel}//li[@data-testid='job-row'][contains(., 'tracks —')]`, { timeoutMs: 15000 });
  await screenshotsInBothThemes('panel-running');
  const finished = `${panel}//li[@data-testid='job-row'][.//span[normalize-space()='Export: Night Drive']]`;
  await find(`${finished}//*[@aria-label='Done']`, { timeoutMs: 120000 });

  const seen = await app.execute('return window.__jobsSeen');
  // The badge counts one running job beside the tracks still to do, and goes when it ends.
  assert.ok(seen.button.includes('Jobs2t1'), JSON.stringify(seen.button));
  assert.ok(seen.button.includes('Jobs1t1'), JSON.stringify(seen.button));
  assert.equal(seen.button.at(-1), 'Jobs');
  const running = seen.rows.filter((text) => text.startsWith('Job '));
  assert.ok(running.some((text) => text.includes('0 / 2 tracks — 2 remaining')), JSON.stringify(running));
  assert.ok(running.some((text) => text.includes('1 / 2 tracks — 1 remaining')), JSON.stringify(running));

  // The finished row keeps the per-track lines under its stored label, with its completion time.
  const lines = await app.execute(`return [...document.querySelectorAll('[data-testid=job-row] ul[aria-label=Progress] li')]
    .map((line) => line.querySelector('svg').getAttribute('aria-label') + ' ' + line.textContent)`);
  assert.deepEqual(lines, ['Done IntroMP3', 'Done IntroFLAC', 'Done OutroMP3', 'Done OutroFLAC']);
  assert.match(await textOf(finished), /^Export: Night DriveIntroMP3IntroFLACOutroMP3OutroFLAC.*\d{4}.*$/);
  assert.equal(await textOf(`${finished}//*[contains(., 'remaining')]`), null);

  const folder = join(project.folder_path, 'exports', 'Night Drive');
  assert.equal(probe(join(folder, 'mp3', '01 - Intro.mp3')).streams[0].codec_name, 'mp3');
  const flac = probe(join(folder, 'flac', '02 - Outro.flac'));
  assert.equal(flac.streams[0].sample_rate, '44100');
  assert.equal(flac.streams[0].bits_per_raw_sample, '16');
});

test('the history saved as CSV through the save dialog', async () => {
  const csv = join(home, 'history.csv');
  await click(`${panel}${button('CSV')}`);
  await saveInFileDialog(csv);
  for (let wait = 0; wait < 50 && !existsSync(csv); wait += 1) await sleep(100);
  const [header, line, ...rest] = readFileSync(csv, 'utf8').trimEnd().split('\n');
  assert.equal(header, 'id,type,label,status,started,completed,output_paths,errors');
  assert.match(line, /^[0-9a-f-]{36},export,"Export: Night Drive",done,\S+,\S+,"\[.*01 - Intro\.mp3.*\]","\[\]"$/);
  assert.deepEqual(rest, []);
  // The buttons are usable again once the file is written.
  await find(`${panel}//button[normalize-space()='JSON'][not(@disabled)]`);
});

test('a track deleted while the wizard is open: Create Release says what happened and creates nothing', async () => {
  await click("//button[@title='Jobs']");
  await app.waitFor(`return document.evaluate(${JSON.stringify(panel)}, document, null,
    XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue === null`);
  const bonus = await ok('create_track', { input: { project_id: project.id, title: 'Bonus' } });

  await click(button('New Release'));
  await type("//input[@id='release-name']", `Night Drive Deluxe${keys.enter}`);
  await find("//*[normalize-space()='3 of 3 tracks included']");
  await click(button('Next'));
  await click(button('Next'));
  await find(`${dialog}//ol[@aria-label='Track order']`);
  // Meanwhile the track goes, as another window on the library would delete it.
  await ok('delete_track', { id: bonus.id });

  await click(button('Create Release'));
  const alert = `${dialog}//p[@role='alert']`;
  await find(alert);
  assert.equal(await textOf(alert),
    'Failed to create release: the project or one of the chosen tracks was deleted after this wizard opened ' +
    '(FOREIGN KEY constraint failed). Close the wizard and open it again from the project.');
  assert.deepEqual((await ok('get_releases', { projectId: project.id })).map((release) => release.name), ['Night Drive']);
  await find(`${button('Create Release')}[not(@disabled)]`);
  await pictures('release-wizard-error', () =>
    app.execute("document.querySelector('[role=dialog] [role=alert]').scrollIntoView({ block: 'nearest' }); return true;"));

  await click(`${dialog}//button[normalize-space()='Close']`);
  await app.waitFor("return document.querySelector('[role=dialog]') === null");
});

test('a build that does not start is said under its release, in sight of the Build button pressed', async () => {
  // Without FFmpeg configured the build is refused at once.
  const config = await ok('load_config');
  assert.equal((await app.bridge('save_config', { config: { ...config, ffmpeg_path: null } })).ok, null);
  try {
    const row = "//div[@data-release-id][contains(., 'Night Drive')]";
    // Low on the page first, as a long workspace leaves it.
    await pressBuildOnRow(row, 'end');

    const warning = `${row}//div[@role='alert'][contains(., 'The build did not start')]`;
    await find(warning);
    assert.match(await textOf(warning), /^The build did not start: .*ffmpeg/i);
    // Wholly on screen, right under the row's buttons.
    const seen = await app.execute(`const box = arguments[0].getBoundingClientRect();
      const row = arguments[1].getBoundingClientRect();
      return { top: box.top, bottom: box.bottom, height: innerHeight, below: box.top >= row.bottom - 1 && box.top - row.bottom < 40 };`,
    [{ [elementKey]: await find(warning) }, { [elementKey]: await find(`${row}/div[1]`) }]);
    assert.ok(seen.top >= 0 && seen.bottom <= seen.height && seen.below, JSON.stringify(seen));
    assert.equal(await app.execute("return document.querySelectorAll('[role=alert]').length"), 1);
    await pictures('build-refused', () =>
      app.execute("document.querySelector('[data-release-id] [role=alert]').scrollIntoView({ block: 'nearest' }); return true;"));

    await click(`${warning}//button[@aria-label='Dismiss']`);
    await app.waitFor("return document.querySelector('[data-release-id] [role=alert]') === null");
  } finally {
    await app.bridge('save_config', { config });
  }
});
