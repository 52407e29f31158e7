// A new user's whole road through the real window, by pointer and keys alone: the first-run
// wizard, an artist with a picture, a project of three tracks put in order by dragging, its
// metadata defaults and cover, playback with the waveform, a release built by the real FFmpeg
// and checked with ffprobe, a task moved across the board, a backup, a quit from the native menu,
// and a restart that finds everything as it was. With NUBO_SCREENS set to a folder, every view
// on the way is also photographed there, light and dark.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { chooseInFileDialog, clickAt, menuBar, screenshotRoot } from './desktop.mjs';
import { button, inDialog, pageDriver, pointerDrag, sidebarItem, sleep, tab, tableRow } from './page-driver.mjs';
import { exitRecordingBinary, startApp } from './webdriver.mjs';

const elementKey = 'element-6066-11e4-a52e-4f735466cecf';
const keys = { enter: '\uE007' };
const home = mkdtempSync(join(tmpdir(), 'nubo-road-'));
const media = mkdtempSync(join(tmpdir(), 'nubo-road-media-'));
const library = join(home, 'Documents', 'Nubo');
const configFile = join(home, '.local/share/com.tombrefi.nubo/config.json');
const systemFfmpeg = execFileSync('sh', ['-c', 'command -v ffmpeg'], { encoding: 'utf8' }).trim();
const screens = process.env.NUBO_SCREENS;
const recorded = exitRecordingBinary(media);

const artist = 'Ana Lumen';
const project = 'Tide Lines';
const release = 'Tide Lines Deluxe';
// Title, tone, peak level: the levels differ so that normalising has work to do.
const tracks = [
  ['First Light', 330, 0.15],
  ['Harbour', 440, 0.9],
  ['Low Water', 550, 0.5],
];
const defaults = { album: 'Tide Lines (Album)', year: '2025', genre: 'Ambient', composer: 'Ana Lumen',
  publisher: 'Quay Publishing', label: 'Tide Records', copyright: '© 2025 Ana Lumen' };

let app;
const { find, click, type, gone } = pageDriver(() => app);
const state = {};

before(async () => {
  for (const [title, frequency, level] of tracks) {
    // The generator's sine peaks at 1/8; a fade in and out gives the waveform a shape.
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `sine=frequency=${frequency}:duration=4`, '-af',
      `volume=${level * 8},afade=t=in:d=1,afade=t=out:st=2.5:d=1.5`, '-ac', '2', '-ar', '44100', '-c:a', 'pcm_s16le',
      '-y', join(media, `${title}.wav`)]);
  }
  execFileSync('convert', ['-size', '96x96', 'gradient:#f59e0b-#7c3aed', join(media, 'face.png')]);
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'testsrc2=s=320x320', '-frames:v', '1', '-y', join(media, 'front.png')]);
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'mandelbrot=s=240x240', '-frames:v', '1', '-y', join(media, 'back.png')]);
  if (screens) mkdirSync(screens, { recursive: true });
  app = await startApp({ home, binary: recorded.wrapper });
  await app.command('POST', '/window/rect', { width: 1280, height: 860 });
});

after(async () => {
  await app?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  rmSync(media, { recursive: true, force: true, maxRetries: 10 });
});

const textOf = (xpath) => app.execute(`return document.evaluate(arguments[0], document, null,
  XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue?.textContent ?? null`, [xpath]);
const waitForText = (text, timeoutMs) =>
  app.waitFor(`return document.body.innerText.includes(${JSON.stringify(text)})`, { timeoutMs });
const trackTitles = () => app.execute(`return [...document.querySelectorAll('[data-track-id] p.truncate')]
  .map((title) => title.textContent)`);
const trackRow = (title) => `//li[@data-track-id][.//p[normalize-space()=${JSON.stringify(title)}]]`;
const stripTitles = () => app.execute("return [...document.querySelectorAll('[role=tab]')].map((t) => t.textContent)");
const activeTab = () => app.execute("return document.querySelector('[role=tab][aria-selected=true]')?.textContent");
const ref = async (xpath) => ({ [elementKey]: await find(xpath) });

// One picture of the view in each theme, when pictures were asked for.
async function view(name) {
  if (!screens) return;
  await sleep(400); // transitions and fades
  for (const dark of [false, true]) {
    await app.execute('document.documentElement.classList.toggle("dark", arguments[0])', [dark]);
    await app.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
    await sleep(250);
    writeFileSync(join(screens, `${name}-${dark ? 'dark' : 'light'}.png`), Buffer.from(await app.screenshot(), 'base64'));
  }
  await app.execute('document.documentElement.classList.remove("dark")');
}

// Buttons that show only while the pointer is over their row: the pointer goes to the row, then onto the button.
async function hoverAndClick(rowXpath, buttonXpath) {
  const row = await ref(rowXpath);
  await app.execute('arguments[0].scrollIntoView({ block: "center" })', [row]);
  await app.command('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [
      { type: 'pointerMove', duration: 0, origin: row, x: 0, y: 0 },
      { type: 'pointerMove', duration: 100, origin: await ref(`${rowXpath}${buttonXpath}`), x: 0, y: 0 },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ] }] });
  await app.command('DELETE', '/actions');
}

// A real pointer drag: press on `handle`, move in steps past the activation distance, release over `target`.
async function drag(handle, target, { axis = 'y' } = {}) {
  const centre = (element) => app.execute(`const box = arguments[0].getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };`, [element]);
  const from = await centre(handle);
  const to = await centre(target);
  await pointerDrag(app, from, to, { straight: axis === 'y' });
}

async function chooseOption(triggerXpath, option) {
  await click(triggerXpath);
  await click(`//*[@role='option'][normalize-space()=${JSON.stringify(option)}]`);
}

const probe = (file) => JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-show_format', '-of', 'json', file],
  { encoding: 'utf8' }));
const tagsOf = (probed) => Object.fromEntries(Object.entries({ ...probed.format.tags, ...probed.streams[0].tags })
  .map(([key, value]) => [key.toLowerCase(), value]));

// Integrated loudness as ffmpeg's EBU R128 meter reports it in its summary.
function integratedLoudness(file) {
  const result = execFileSync('sh', ['-c', `"$0" -hide_banner -nostats -i "$1" -af ebur128 -f null - 2>&1`, systemFfmpeg, file],
    { encoding: 'utf8' });
  const summary = result.slice(result.lastIndexOf('Summary:'));
  return Number(/I:\s+(-?[\d.]+) LUFS/.exec(summary)[1]);
}

test('the first-run wizard sets up the default library and adopts the system FFmpeg', async () => {
  await app.waitFor("return document.querySelector('[data-testid=setup-wizard]') !== null", { timeoutMs: 30000 });
  // Failures the page only writes to its console would otherwise pass unseen.
  await app.execute(`window.__pageErrors = [];
    const note = (text) => window.__pageErrors.push(text);
    const previous = console.error.bind(console);
    console.error = (...parts) => { note(parts.map(String).join(' ')); previous(...parts); };
    window.addEventListener('error', (event) => note(String(event.message)));
    window.addEventListener('unhandledrejection', (event) => note(String(event.reason)));`);
  await sleep(2600); // the root's fade-in
  await view('setup-1-library');
  await click("//button[.//span[normalize-space()='Use Default Location']]");
  await waitForText(`Selected: ${library}`);
  await click(button('Continue'));
  await waitForText('Nubo requires FFmpeg for audio conversion and export.');
  await view('setup-2-ffmpeg');
  await click(button('Check for FFmpeg'));
  await app.waitFor(`return ['FFmpeg was not found on your system.', 'Nubo is configured and ready to use.']
    .some((text) => document.body.innerText.includes(text))`);
  if (!(await app.execute("return document.body.innerText.includes('ready to use')"))) {
    await click(button('Install FFmpeg Automatically'));
  }
  await waitForText('Nubo is configured and ready to use.', 30000);
  assert.match(await app.execute('return document.body.innerText'), /FFmpeg:\s*Ready/);
  await view('setup-3-ready');
  await click(button('Finish Setup'));
  await find("//*[@data-testid='app-frame']", { timeoutMs: 20000 });

  assert.deepEqual(JSON.parse(readFileSync(configFile, 'utf8')), {
    library_path: library, database_path: join(library, '.nubo.db'), ffmpeg_path: systemFfmpeg, setup_complete: true,
  });
  assert.ok(existsSync(join(library, '.nubo.db')));
  await view('dashboard');
});

test('an artist with a picture chosen in the file dialog', async () => {
  await click(sidebarItem('Artists'));
  await view('artists-empty');
  await click(button('Add your first artist'));
  await type("//input[@id='artist-name']", artist);
  await type("//input[@id='artist-label']", defaults.label);
  await click(inDialog("//*[@aria-label='Artist photo']"));
  await chooseInFileDialog(join(media, 'face.png'));
  await find(inDialog("//img[@alt='Artist photo']"));
  await view('artist-dialog');
  await click(inDialog(button('Create Artist')));
  await gone("//div[@role='dialog']");
  await find(tableRow(artist));
  const avatar = await app.waitFor(`const img = document.querySelector('table img');
    if (!img?.complete || img.naturalWidth === 0) return null;
    const box = img.getBoundingClientRect();
    return { width: box.width, height: box.height };`);
  assert.deepEqual(avatar, { width: 32, height: 32 }, 'the picture in the list is a round 32 px avatar');
  await view('artists');
});

test('a project linked to the artist, created through the project dialog', async () => {
  await click(sidebarItem('Projects'));
  await view('projects-empty');
  await click(button('Create your first project'));
  await click(inDialog("//button[@aria-pressed][.//span[normalize-space()='Single']]"));
  await view('project-dialog-type');
  await click(inDialog(button('Next')));
  await type("//input[@id='project-name']", project);
  await click(inDialog(button('Next')));
  await chooseOption(inDialog("//button[@role='combobox']"), artist);
  await view('project-dialog-artist');
  await click(inDialog(button('Next')));
  assert.match(await textOf(inDialog('//dl')), new RegExp(`Artist${artist}`));
  await click(inDialog(button('Create Project')));
  await gone("//div[@role='dialog']");
  await find(tableRow(project));
  await view('projects');

  // The artist's page lists the project, and opens its workspace.
  await click(sidebarItem('Artists'));
  await click(`${tableRow(artist)}/td[2]`);
  await find("//*[normalize-space()='Projects (1)']");
  await view('artist-detail');
  await click(`//button[.//span[normalize-space()=${JSON.stringify(project)}]]`);
  await find(`//h1[normalize-space()=${JSON.stringify(project)}]`);
  assert.equal(await activeTab(), project);
});

test('three tracks with WAV masters, added through the track dialog', async () => {
  for (const [title] of tracks) {
    await click(button((await trackTitles()).length === 0 ? 'Add the first track' : 'Add Track'));
    await click(inDialog(button('Choose File')));
    await chooseInFileDialog(join(media, `${title}.wav`));
    await find(`//div[@data-testid='master-card']//p[normalize-space()=${JSON.stringify(`${title}.wav`)}]`);
    await type("//input[@id='track-title']", title);
    if (title === tracks[0][0]) await view('track-dialog');
    await click(inDialog(button('Add Track')));
    await gone("//div[@role='dialog']");
    await find(trackRow(title));
  }
  assert.deepEqual(await trackTitles(), tracks.map(([title]) => title));
});

test('dragging the last track to the top renumbers them', async () => {
  const [first, , last] = tracks.map(([title]) => title);
  await drag(await ref(`${trackRow(last)}//*[@aria-label='Drag to reorder']`), await ref(trackRow(first)));
  state.order = [tracks[2], tracks[0], tracks[1]].map(([title]) => title);
  await app.waitFor(`return [...document.querySelectorAll('[data-track-id] p.truncate')][0]?.textContent === ${JSON.stringify(last)}`);
  assert.deepEqual(await trackTitles(), state.order);
  const numbers = await app.execute("return [...document.querySelectorAll('[data-track-id]')].map((row) => row.children[1].textContent)");
  assert.deepEqual(numbers, ['1', '2', '3']);
});

test('metadata defaults, carried into a track through its dialog', async () => {
  await click("//button[@title='Edit project metadata defaults']");
  await find("//input[@id='metadata-album']");
  for (const key of ['album', 'year', 'composer', 'publisher', 'label', 'copyright']) {
    await type(`//input[@id='metadata-${key}']`, defaults[key]);
  }
  await type("//input[@id='metadata-genre']", `${defaults.genre}${keys.enter}`);
  await view('metadata-dialog');
  await click(inDialog(button('Save Defaults')));
  await gone("//div[@role='dialog']");

  // The top track takes the defaults: blank fields fill in, album and year are put back to them.
  const top = state.order[0];
  await hoverAndClick(trackRow(top), "//button[@title='Edit track']");
  await find("//input[@id='track-title']");
  for (const key of ['album', 'year']) {
    await click(inDialog(`//button[@aria-label=concat('Reset to default: ', '"', ${JSON.stringify(defaults[key])}, '"')]`));
  }
  assert.equal(await app.execute("return document.getElementById('track-album').value"), defaults.album);
  await view('track-dialog-edit');
  await click(inDialog(button('Save Changes')));
  await gone("//div[@role='dialog']");
  await find(`${trackRow(top)}//*[contains(normalize-space(), ${JSON.stringify(defaults.genre)})]`);
});

test('artwork: two images, the second made the cover', async () => {
  await click(button('Add cover art'));
  await chooseInFileDialog(join(media, 'front.png'));
  await find("//div[@data-artwork-id][.//div[normalize-space()='Cover']]");
  await click(button('Add Image'));
  await chooseInFileDialog(join(media, 'back.png'));
  await app.waitFor("return document.querySelectorAll('[data-artwork-id]').length === 2");
  await app.waitFor("return [...document.querySelectorAll('[data-artwork-id] img')].every((img) => img.naturalWidth > 0)");
  // The tile showing the smaller image is the one added last.
  const backId = await app.execute(`return [...document.querySelectorAll('[data-artwork-id]')]
    .find((tile) => tile.querySelector('img').naturalWidth === 240)?.dataset.artworkId`);
  assert.ok(backId, 'the second image shows in a tile');
  const back = `//div[@data-artwork-id=${JSON.stringify(backId)}]`;
  await hoverAndClick(back, button('Set cover'));
  await find(`${back}//div[normalize-space()='Cover']`);
  assert.equal(await app.execute("return document.querySelectorAll('[data-artwork-id]').length"), 2);
  assert.equal(await app.execute(`return [...document.querySelectorAll('[data-artwork-id]')]
    .filter((tile) => tile.textContent.includes('Cover')).length`), 1);
  await view('workspace');
  if (screens) {
    await click("//button[@aria-label='View artwork']");
    await app.waitFor("return [...document.querySelectorAll('[role=dialog] img')].some((img) => img.naturalWidth > 0)");
    await view('artwork-lightbox');
    await click(inDialog("//button[@aria-label='Close']"));
    await gone("//div[@role='dialog']");
  }
});

test('a track plays, and its waveform opens', async () => {
  const top = state.order[0];
  await hoverAndClick(trackRow(top), "//button[@title='Play']");
  await find("//*[@data-testid='player-bar']");
  await click("//button[@title='Toggle Mute']");
  await app.waitFor(`const bar = document.querySelector('[data-testid=player-bar]');
    return bar.textContent.includes(${JSON.stringify(top)}) && bar.querySelector('[title=Pause]') !== null`, { timeoutMs: 20000 });
  // The position moves on while it plays: the bar's first time is the position, its last the length.
  const times = await app.waitFor(`const spans = [...document.querySelectorAll('[data-testid=player-bar] span')];
    const times = spans.map((span) => span.textContent).filter((text) => /^\\d+:\\d\\d$/.test(text));
    return times.length === 2 && times[0] !== '0:00' && times;`, { timeoutMs: 10000 });
  assert.equal(times[1], '0:04');
  await click("//button[@title='Show waveform']");
  await click(button('Generate High-Res Waveform'));
  await find("//*[@data-testid='waveform-surface']", { timeoutMs: 20000 });
  await app.waitFor("return document.querySelector('[data-testid=waveform-panel] canvas') !== null");
  await view('player-waveform');
  await click("//button[@aria-label='Close waveform']");
  await click("//button[@title='Close player']");
  await gone("//*[@data-testid='player-bar']");
});

test('a release of the three tracks in MP3 and FLAC, normalised, defined in the wizard', async () => {
  await click(button('New Release'));
  await type("//input[@id='release-name']", release);
  await view('release-wizard-info');
  await type("//input[@id='release-name']", keys.enter);
  await find("//*[normalize-space()='3 of 3 tracks included']");
  assert.deepEqual(await app.execute(`return [...document.querySelectorAll('[role=dialog] ul[aria-label=Tracks] li')]
    .map((row) => row.textContent)`), state.order.map((title, at) => `${at + 1}${title}`));
  // The grips keep the grab pointer through the page's arrow rule.
  assert.equal(await app.execute(`return getComputedStyle(
    document.querySelector('[role=dialog] ul[aria-label=Tracks] li button svg')).cursor`), 'grab');
  await view('release-wizard-tracks');
  await click(inDialog(button('Next')));
  for (const format of ['mp3', 'flac']) await click(`//div[@data-testid='format-${format}']//button[@role='switch']`);
  await chooseOption("//div[@data-testid='format-flac']//button[@id='release-flac-quality']", '16-bit');
  await view('release-wizard-formats');
  await click(inDialog(button('Next')));
  assert.equal(await textOf(inDialog("//ol[@aria-label='Track order']")),
    state.order.map((title, at) => `${at + 1}${title}`).join(''));
  assert.equal(await textOf(inDialog("//ul[@aria-label='Output formats']")),
    'MP3 320 kbps, normalized -14 LUFSFLAC 16-bit, normalized -14 LUFS');
  await view('release-wizard-summary');
  await click(inDialog(button('Create Release')));
  await gone("//div[@role='dialog']");
  await find(`//div[@data-release-id][contains(., ${JSON.stringify(release)})]`);
});

test('built from the workspace, the job shows done in the jobs panel', async () => {
  const row = `//div[@data-release-id][contains(., ${JSON.stringify(release)})]`;
  await click("//button[@title='Jobs']");
  await find("//section[@aria-label='Jobs']");
  await hoverAndClick(row, button('Build'));
  const job = `//section[@aria-label='Jobs']//li[@data-testid='job-row'][.//span[normalize-space()=${JSON.stringify(`Export: ${release}`)}]]`;
  await find(`${job}//*[@aria-label='Done']`, { timeoutMs: 120000 });
  const lines = await app.execute(`return [...document.querySelectorAll('[data-testid=job-row] ul[aria-label=Progress] li')]
    .map((line) => line.querySelector('svg').getAttribute('aria-label') + ' ' + line.textContent)`);
  assert.deepEqual(lines, state.order.flatMap((title) => [`Done ${title}MP3`, `Done ${title}FLAC`]));
  await view('jobs-panel');
  await click("//button[@aria-label='Close jobs panel']");
  await gone("//section[@aria-label='Jobs']");
});

test('the written files carry codec, tags, cover and the new track order, at the loudness asked for', async () => {
  // The project's folder as the workspace shows it.
  const folder = await textOf("//*[normalize-space()='Folder']/following-sibling::*[1]");
  assert.ok(folder?.startsWith(join(library, 'projects')), `the project folder lies in the library: ${folder}`);
  const exports = join(folder, 'exports', release);
  state.order.forEach((title, at) => {
    for (const [format, codec] of [['mp3', 'mp3'], ['flac', 'flac']]) {
      const file = join(exports, format, `${String(at + 1).padStart(2, '0')} - ${title}.${format}`);
      assert.ok(existsSync(file), `${file} was written`);
      const probed = probe(file);
      const audio = probed.streams.find((stream) => stream.codec_type === 'audio');
      const cover = probed.streams.find((stream) => stream.disposition?.attached_pic === 1);
      assert.equal(audio.codec_name, codec, file);
      if (format === 'flac') assert.equal(audio.sample_fmt, 's16', file);
      assert.equal(audio.sample_rate, '44100', `${file} keeps the master's rate`);
      assert.ok(cover, `${file} carries a cover`);
      assert.deepEqual([cover.width, cover.height], [240, 240], `${file} carries the chosen cover`);
      const tags = tagsOf(probed);
      assert.equal(tags.title, title);
      assert.equal(String(tags.track).split('/')[0], String(at + 1), `${file} track number`);
      if (at === 0) {
        assert.deepEqual([tags.album, tags.genre, tags.date?.slice(0, 4), tags.composer, tags.copyright],
          [defaults.album, defaults.genre, defaults.year, defaults.composer, defaults.copyright], file);
      } else {
        assert.equal(tags.album, project, `${file}: a track added before the defaults keeps the project's name`);
      }
      const loudness = integratedLoudness(file);
      assert.ok(Math.abs(loudness - -14) <= 1, `${file} measures ${loudness} LUFS`);
    }
  });
});

test('a task for the project, dragged to complete on the board', async () => {
  await click(sidebarItem('Tasks'));
  const task = 'Master the EP';
  await find(button('Create your first task'));
  await view('tasks-empty');
  await click(button('Create your first task'));
  await type(inDialog("//input[@placeholder='e.g. Mix final track']"), task);
  await chooseOption(inDialog("//label[normalize-space()='Project']/following::button[@role='combobox'][1]"), project);
  await view('task-dialog');
  await click(inDialog(button('Create Task')));
  await gone("//div[@role='dialog']");
  await click("//button[@title='Kanban view']");
  const card = (column) => `//section[@aria-label=${JSON.stringify(column)}]//*[@data-task-id][contains(., ${JSON.stringify(task)})]`;
  await find(card('To Do'));
  assert.match(await textOf(card('To Do')), new RegExp(project), 'the card names the linked project');
  await drag(await ref(card('To Do')), await ref("//section[@aria-label='Complete']"), { axis: 'both' });
  await find(card('Complete'));
  await view('tasks-board');
  // The board reads the list again when it is shown again: the status was stored.
  await click(sidebarItem('Dashboard'));
  await click(tab('Tasks'));
  await find(card('Complete'));
  assert.equal(await textOf(card('To Do')), null);
  await click(card('Complete'));
  await find(`//h1[normalize-space()=${JSON.stringify(task)}]`);
  await find("//*[starts-with(normalize-space(), 'Completed: ')]");
  await view('task-detail');
});

test('a backup from Settings; the header badge ends in "Backed up"', async () => {
  await click(sidebarItem('Settings'));
  await find(button('Backup Now'));
  await view('settings');
  // The badge shows for a few seconds only, so every text it takes is noted as it comes.
  await app.execute(`window.__badgeSeen = [];
    new MutationObserver(() => {
      const text = document.querySelector('header [role=status]')?.textContent.trim();
      if (text && window.__badgeSeen.at(-1) !== text) window.__badgeSeen.push(text);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
  await click(button('Backup Now'));
  await app.waitFor("return window.__badgeSeen.at(-1) === 'Backed up'", { timeoutMs: 30000 })
    .catch(async (error) => { throw new Error(`${error.message}; badge: ${JSON.stringify(await app.execute('return window.__badgeSeen'))}`); });
  assert.ok(!(await app.execute('return window.__badgeSeen')).includes('Backup failed'));
  await app.execute("document.evaluate(\"//button[normalize-space()='Backup Now']\", document, null, 9, null).singleNodeValue.scrollIntoView({ block: 'center' })");
  await find("//*[starts-with(normalize-space(), 'Last backup:')]");
  await view('settings-backups');
  assert.ok(existsSync(join(home, '.local/share/com.tombrefi.nubo/backups/nubo_backup.db')));
});

// The views the road passes by, photographed when pictures were asked for.
if (screens) {
  test('the other views, photographed', async () => {
    for (const section of ['Contacts', 'Vendors', 'Library', 'Dashboard']) {
      await click(sidebarItem(section));
      await sleep(500);
      await view(section.toLowerCase());
    }
    await click("//button[@title='About Nubo']");
    await find(inDialog(button('Close')));
    await view('about');
    await click(inDialog(button('Close')));
    await gone("//div[@role='dialog']");
  });
}

test('quitting from the native App menu ends the application', async () => {
  assert.deepEqual(await app.execute('return window.__pageErrors'), [], 'the page reported no failure on the way');
  state.tabs = await stripTitles();
  // The App menu sits first in the bar above the page; Quit is its last item, below About and a separator.
  const bar = await menuBar(app);
  for (let attempt = 1; ; attempt += 1) {
    clickAt(bar.x + 22, Math.round(bar.y + bar.height / 2));
    await sleep(400 * attempt);
    if (screens) screenshotRoot(join(screens, 'native-app-menu.png'));
    clickAt(bar.x + 50, bar.y + bar.height + 39);
    if ((await recorded.exitStatus({ timeoutMs: 4000 })) !== null) break;
    if (attempt === 3) assert.fail('the application is still running after App > Quit');
  }
  assert.equal(await recorded.exitStatus(), '0');
  await app.close();
});

test('a restart on the same home finds the tabs, the project, its tracks and the job history', async () => {
  app = await startApp({ home });
  await app.command('POST', '/window/rect', { width: 1280, height: 860 });
  await app.waitFor("return document.querySelectorAll('[role=tab]').length > 1", { timeoutMs: 30000 });
  assert.deepEqual(await stripTitles(), state.tabs);
  assert.equal(await activeTab(), 'Dashboard');
  await click(tab(project));
  await find(trackRow(state.order[2]));
  assert.deepEqual(await trackTitles(), state.order);
  await find(`//div[@data-release-id][contains(., ${JSON.stringify(release)})]`);
  await click("//button[@title='Jobs']");
  const job = `//section[@aria-label='Jobs']//li[@data-testid='job-row'][.//span[normalize-space()=${JSON.stringify(`Export: ${release}`)}]]`;
  await find(`${job}//*[@aria-label='Done']`);
  assert.equal(await app.execute("return document.querySelectorAll('[data-testid=job-row]').length"), 1);
  await click("//button[@aria-label='Close jobs panel']");

  // The cover stays on the image chosen, and the defaults are those saved.
  await app.waitFor(`const covers = [...document.querySelectorAll('[data-artwork-id]')]
    .filter((tile) => tile.textContent.includes('Cover'));
    return covers.length === 1 && covers[0].querySelector('img').naturalWidth === 240`);
  await click("//button[@title='Edit project metadata defaults']");
  await app.waitFor(`return document.getElementById('metadata-album')?.value === ${JSON.stringify(defaults.album)}`);
  assert.equal(await app.execute("return document.getElementById('metadata-copyright').value"), defaults.copyright);
  await click(inDialog(button('Cancel')));
  await gone("//div[@role='dialog']");
});
