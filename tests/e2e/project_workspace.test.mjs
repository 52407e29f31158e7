// The project workspace in the real window against the real back end: a track added with a
// generated WAV through the GTK file dialog, reordered by a real drag that survives a reload,
// artwork with its cover and the lightbox, an expanded release, and a master file gone from disk.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { chooseInFileDialog } from './desktop.mjs';
import { pageDriver, pointerDrag, sleep } from './page-driver.mjs';
import { makeLibraryFile, repoRoot, startApp } from './webdriver.mjs';


let app;
let home;
let library;
let project;
let session;

async function ok(cmd, args = {}) {
  const reply = await app.bridge(cmd, args);
  assert.ok('ok' in reply, `${cmd} failed: ${JSON.stringify(reply)}`);
  return reply.ok;
}

const { find } = pageDriver(() => app);

// The page may draw the element again between finding and clicking it; then it is found again.
async function click(xpath) {
  for (let attempt = 0; ; attempt += 1) {
    try {
      return await session('POST', `/element/${await find(xpath)}/click`, {});
    } catch (error) {
      if (attempt >= 20 || !/stale element reference/.test(error.message)) throw error;
      await sleep(100);
    }
  }
}
const text = (xpath) => app.execute(`return document.evaluate(arguments[0], document, null,
  XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue?.textContent ?? null`, [xpath]);
const button = (label) => `//button[normalize-space()=${JSON.stringify(label)}]`;
const trackTitles = () => app.execute(`return [...document.querySelectorAll('[data-track-id] p.truncate')]
  .map((title) => title.textContent)`);

async function screenshot(name) {
  await app.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
  await sleep(150);
  writeFileSync(join(repoRoot, 'build', `e2e-workspace-${name}.png`), Buffer.from(await app.screenshot(), 'base64'));
}

async function shootBothThemes(name) {
  await screenshot(`${name}-light`);
  await useTheme('Dark');
  await screenshot(`${name}-dark`);
  await useTheme('Light');
}

async function key(code) {
  await session('POST', '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: code }, { type: 'keyUp', value: code }] }],
  });
}

async function useTheme(label) {
  await click("//button[@title='Toggle theme']");
  await click(`//*[@role='menuitem'][normalize-space()=${JSON.stringify(label)}]`);
}

// The page keeps its open tabs, so a reload brings the project's tab back; its click builds the workspace.
async function reopenWorkspace() {
  await app.reload();
  await click(`//*[@role='tab'][normalize-space()=${JSON.stringify(project.name)}]`);
  await find(`//h1[normalize-space()=${JSON.stringify(project.name)}]`);
}

before(async () => {
  home = mkdtempSync(join(tmpdir(), 'nubo-e2e-workspace-'));
  library = join(home, 'Library');
  mkdirSync(library);
  const dataDir = join(home, '.local/share/com.tombrefi.nubo');
  mkdirSync(dataDir, { recursive: true });
  writeFileSync(join(dataDir, 'config.json'), JSON.stringify({
    library_path: library,
    database_path: join(library, '.nubo.db'),
    ffmpeg_path: null,
    setup_complete: true,
  }));
  makeLibraryFile(join(library, '.nubo.db'));
  app = await startApp({ home });
  session = app.command;
  await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null");
});

after(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

test('open the workspace of a project with two tracks', async () => {
  project = await ok('create_project', { name: 'Night Lines', projectType: 'ep', libraryPath: library });
  for (const title of ['Intro', 'Outro']) await ok('create_track', { input: { project_id: project.id, title } });
  await app.execute(`localStorage.setItem('nubo:tabs', JSON.stringify([
    { id: 'dashboard', type: 'page', route: '/', title: 'Dashboard' },
    { id: 'project-' + arguments[0].id, type: 'detail', route: '/projects/detail', title: arguments[0].name, data: arguments[0] },
  ]))`, [project]);
  await reopenWorkspace();
  await find("//li[@data-track-id]//p[normalize-space()='Outro']");
  assert.deepEqual(await trackTitles(), ['Intro', 'Outro']);
  assert.equal(await text("//span[normalize-space()='No artwork yet.']/.."), 'No artwork yet.Add cover art');
});

test('a track added with a WAV chosen in the GTK dialog is probed', async () => {
  const wav = join(home, 'wave-one.wav');
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=330:duration=2', '-ac', '2',
    '-ar', '48000', '-c:a', 'pcm_s24le', '-y', wav]);
  await click(button('Add Track'));
  await click(`//div[@role='dialog']${button('Choose File')}`);
  await chooseInFileDialog(wav);
  await find("//div[@data-testid='master-card']//p[normalize-space()='wave-one.wav']");
  await session('POST', `/element/${await find("//input[@id='track-title']")}/value`, { text: 'Wave One' });
  await click(`//div[@role='dialog']${button('Add Track')}`);
  await find("//li[@data-track-id]//p[normalize-space()='Wave One']");
  assert.deepEqual(await trackTitles(), ['Intro', 'Outro', 'Wave One']);
});

test('the track dialog shows the probed master of the new track', async () => {
  for (const theme of ['Light', 'Dark']) {
    await useTheme(theme);
    await click("//li[@data-track-id][.//p[normalize-space()='Wave One']]//button[@title='Edit track']");
    // Read in the page: the card may be drawn again while its facts arrive.
    const details = await app.waitFor(`return document.evaluate("//div[@data-testid='master-card']//p[contains(., 'kHz')]",
      document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue?.textContent ?? null`);
    assert.match(details, /^0:02 · 48\.0 kHz · 24-bit · Stereo · 56\d KB$/);
    // The number fields' own spinners are drawn in the theme's scheme, not always light.
    assert.equal(await app.execute("return getComputedStyle(document.getElementById('track-year')).colorScheme"),
      theme.toLowerCase());
    await screenshot(`track-dialog-${theme.toLowerCase()}`);
    await click(`//div[@role='dialog']${button('Cancel')}`);
  }
  await useTheme('Light');
});

// Real pointer moves: press on the grip, move in steps past the activation distance, release over the target.
async function dragTrack(title, ontoTitle) {
  const centre = (which) => app.execute(`const row = [...document.querySelectorAll('[data-track-id]')]
      .find((item) => item.querySelector('p.truncate')?.textContent === arguments[0]);
    const box = (arguments[1] ? row.querySelector('[aria-label="Drag to reorder"]') : row).getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };`, which);
  const from = await centre([title, true]);
  const to = await centre([ontoTitle, false]);
  await pointerDrag(app, from, to, { steps: 6, holdMs: 100, straight: true });
}

test('dragging the new track to the top renumbers the tracks, and the order survives a reload', async () => {
  // The grip and its icon keep the vertical-resize pointer through the page's arrow rule.
  assert.deepEqual(await app.execute(`const grip = document.querySelector('[aria-label="Drag to reorder"]');
    return [getComputedStyle(grip).cursor, getComputedStyle(grip.querySelector('svg')).cursor];`), ['ns-resize', 'ns-resize']);
  await dragTrack('Wave One', 'Intro');
  await app.waitFor(`return [...document.querySelectorAll('[data-track-id] p.truncate')][0]?.textContent === 'Wave One'`);
  assert.deepEqual(await trackTitles(), ['Wave One', 'Intro', 'Outro']);
  const stored = await ok('get_tracks', { projectId: project.id });
  assert.deepEqual(stored.map((track) => [track.title, track.order_index, track.track_number]),
    [['Wave One', 0, 1], ['Intro', 1, 2], ['Outro', 2, 3]]);
  await reopenWorkspace();
  await find("//li[@data-track-id]//p[normalize-space()='Wave One']");
  assert.deepEqual(await trackTitles(), ['Wave One', 'Intro', 'Outro']);
});

// Empties a field as a user does: everything in it selected, then deleted.
async function emptyField(id) {
  await click(`//input[@id=${JSON.stringify(id)}]`);
  await session('POST', '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions: [
      { type: 'keyDown', value: '\uE009' }, { type: 'keyDown', value: 'a' }, { type: 'keyUp', value: 'a' },
      { type: 'keyUp', value: '\uE009' }, { type: 'keyDown', value: '\uE003' }, { type: 'keyUp', value: '\uE003' },
    ] }],
  });
  await app.waitFor(`return document.getElementById(${JSON.stringify(id)}).value === ''`);
}

const editWaveOne = "//li[@data-track-id][.//p[normalize-space()='Wave One']]//button[@title='Edit track']";
const fieldValues = (ids) => app.execute('return arguments[0].map((id) => document.getElementById(id).value)', [ids]);
// The dialog fills its form once it is open; the title is the last of it to arrive empty.
const dialogFilled = () => app.waitFor("return document.getElementById('track-title')?.value === 'Wave One'");

test('a track number and year emptied in the edit dialog are stored as none and stay empty after a reload', async () => {
  const before = (await ok('get_tracks', { projectId: project.id })).find((track) => track.title === 'Wave One');
  assert.equal(before.track_number, 1);
  assert.equal(before.year, new Date().getFullYear(), 'the new track took this year as its default');

  await click(editWaveOne);
  await dialogFilled();
  assert.deepEqual(await fieldValues(['track-track_number', 'track-year']), ['1', String(before.year)]);
  await emptyField('track-track_number');
  await emptyField('track-year');
  await click(`//div[@role='dialog']${button('Save Changes')}`);
  await gone("//div[@role='dialog']");

  const after = (await ok('get_tracks', { projectId: project.id })).find((track) => track.title === 'Wave One');
  assert.deepEqual([after.track_number, after.year, after.disc_number, after.album],
    [null, null, before.disc_number, before.album], 'only the emptied fields changed');

  await reopenWorkspace();
  await click(editWaveOne);
  await dialogFilled();
  assert.deepEqual(await fieldValues(['track-track_number', 'track-year', 'track-album']), ['', '', before.album]);
  await click(`//div[@role='dialog']${button('Cancel')}`);
  await gone("//div[@role='dialog']");
});

const tile = (id) => `//div[@data-artwork-id=${JSON.stringify(id)}]`;
const coverBand = (id) => `${tile(id)}//div[normalize-space()='Cover']`;
const gone = (xpath) => app.waitFor(`return document.evaluate(${JSON.stringify(xpath)}, document, null,
  XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue === null`);

test('artwork: the first image becomes the cover, Set cover moves it, the lightbox shows the images', async () => {
  const images = [['front.png', 'testsrc2=s=320x320'], ['back.png', 'mandelbrot=s=320x320']];
  const added = [];
  for (const [name, source] of images) {
    const path = join(home, name);
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', source, '-frames:v', '1', '-y', path]);
    await click(button(added.length === 0 ? 'Add cover art' : 'Add Image'));
    await chooseInFileDialog(path);
    const stored = await ok('get_project_files', { projectId: project.id });
    const fresh = stored.find((file) => !added.some((known) => known.id === file.id));
    assert.ok(fresh, `${name} was not added: ${JSON.stringify(stored)}`);
    added.push(fresh);
    await find(tile(fresh.id));
  }
  const [front, back] = added;
  assert.deepEqual(added.map((file) => file.is_cover), [true, false]);
  await find(coverBand(front.id));
  assert.equal(await text(coverBand(back.id)), null);
  await app.waitFor(`return [...document.querySelectorAll('[data-artwork-id] img')].every((image) => image.naturalWidth === 320)`);

  await click(`${tile(back.id)}${button('Set cover')}`);
  await find(coverBand(back.id));
  await gone(coverBand(front.id));
  assert.equal((await ok('get_project', { id: project.id })).cover_file_id, back.id);

  for (const theme of ['Light', 'Dark']) {
    await useTheme(theme);
    await click(`${tile(front.id)}${button('Preview')}`);
    const lightbox = `//div[@role='dialog'][@aria-label=${JSON.stringify(front.filename)}]`;
    await find(`${lightbox}//span[normalize-space()='1 / 2']`);
    await app.waitFor(`return document.querySelector('[role=dialog] img[alt=${JSON.stringify(front.filename)}]')?.naturalWidth === 320`);
    await key('\uE014'); // right arrow
    await find(`//div[@role='dialog'][@aria-label=${JSON.stringify(back.filename)}]//span[normalize-space()='Cover']`);
    await screenshot(`lightbox-${theme.toLowerCase()}`);
    await key('\uE00C'); // Escape
    await gone("//div[@role='dialog']");
  }
  await useTheme('Light');
  await shootBothThemes('artwork');
});

test('an expanded release shows its tracks and formats', async () => {
  const tracks = await ok('get_tracks', { projectId: project.id });
  await ok('update_track', { input: { id: tracks[1].id, isrc: 'US-NL1-26-00002', genre: 'Ambient', bpm: 92 } });
  await ok('create_release', {
    projectId: project.id, name: 'Night Lines', versionLabel: 'Deluxe Edition', trackIds: [tracks[0].id, tracks[1].id],
    formats: [
      { format: 'wav', bit_depth: 24, sample_rate: 44100, normalize: true, lufs_target: -14 },
      { format: 'mp3', bitrate: 320, normalize: false },
    ],
  });
  await ok('create_release', { projectId: project.id, name: 'Radio Cut', trackIds: [tracks[0].id],
    formats: [{ format: 'mp3', bitrate: 192, normalize: false }] });
  await session('POST', '/window/rect', { width: 1300, height: 1150 });
  await reopenWorkspace();
  await click("//div[@data-release-id]//div[normalize-space()='Night LinesDeluxe Edition']");
  await find("//div[@data-release-id]//li[normalize-space()='WAV 24-bit 44.1kHzNormalize -14 LUFS']");
  assert.equal(await text("//div[@data-release-id]//ol/li[2]"), '2.Intro');
  await shootBothThemes('workspace');
});

test('a master file deleted on disk shows the missing-file warning', async () => {
  const [wave] = await ok('get_tracks', { projectId: project.id });
  unlinkSync(wave.master_file_path);
  await reopenWorkspace();
  await find("//p[normalize-space()='⚠ 1 file missing from disk']");
  assert.equal(await text("//p[normalize-space()='⚠ 1 file missing from disk']/following-sibling::ul"), 'wave-one.wav (audio_master)');
  await shootBothThemes('missing-file');
});
