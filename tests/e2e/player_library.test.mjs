// The library and the audio player in the real window against the real back end: tracks of
// two projects listed, searched and filtered; a generated WAV played through the loopback
// server, its waveform generated, clicked to seek, and shown from the cache on the next play;
// the waveform of a 10-minute WAV shows its progress while it is read and decoded.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { pageDriver } from './page-driver.mjs';
import { repoRoot, startApp, makeLibraryFile } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const seconds = 60;
let app;
let home;
let library;
const { pictures: picturesAtBothSizes } = pageDriver(() => app);

// A stereo tone whose loudness swells and fades: envelope(t) = 0.2 + 0.7 × |sin(0.3 t)|.
const envelope = (t) => 0.2 + 0.7 * Math.abs(Math.sin(0.3 * t));
function tone(path, frequency, length) {
  const channel = `sin(${frequency}*2*PI*t)*(0.2+0.7*abs(sin(0.3*t)))`;
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i',
    `aevalsrc=${channel}|${channel}:s=48000:d=${length}`, '-c:a', 'pcm_s16le', path]);
}

async function ok(cmd, args) {
  const reply = await app.bridge(cmd, args);
  assert.ok('ok' in reply, `${cmd}: ${JSON.stringify(reply)}`);
  return reply.ok;
}

// The element a page script returns, for WebDriver's own clicks and keys.
async function element(script) {
  const found = await app.waitFor(script);
  return found[ELEMENT];
}
const click = (id) => app.command('POST', `/element/${id}/click`, {});
// Under load the driver may answer keys with "unknown error" and no message, having typed some
// of them or none: what the field still lacks is typed again.
async function type(id, text) {
  for (let attempt = 1; ; attempt += 1) {
    const typed = await app.execute('return arguments[0].value;', [{ [ELEMENT]: id }]);
    assert.ok(text.startsWith(typed), `the field holds ${JSON.stringify(typed)}, not the start of ${JSON.stringify(text)}`);
    if (typed === text) return;
    try {
      await app.command('POST', `/element/${id}/value`, { text: text.slice(typed.length) });
      return;
    } catch (error) {
      if (!/"error":"unknown error","message":""/.test(error.message) || attempt === 3) throw error;
      await new Promise((done) => setTimeout(done, 150));
    }
  }
}
// A real pointer press at an offset from the element's centre.
const clickAt = (id, x, y = 0) => app.command('POST', '/actions', {
  actions: [{
    type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [{ type: 'pointerMove', origin: { [ELEMENT]: id }, x, y }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }],
  }],
});

const button = (text, within = 'document') =>
  element(`return [...(${within}).querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(text)})`);
const rowButton = (title, buttonTitle) => element(`
  const row = [...document.querySelectorAll('[data-testid=library-row]')].find((r) => r.children[2].textContent === ${JSON.stringify(title)});
  return row && row.querySelector(${JSON.stringify(`button[title="${buttonTitle}"]`)});`);
const rowTitles = () => app.execute(
  "return [...document.querySelectorAll('[data-testid=library-row]')].map((r) => r.children[2].textContent)");
const countText = () => app.execute("return document.querySelector('[data-testid=library-view] p').textContent");
// The bar's position and duration texts, in seconds.
const barTimesScript = `
  const bar = document.querySelector('[data-testid=player-bar]');
  const times = bar ? [...bar.querySelectorAll('span')].map((s) => s.textContent).filter((t) => /^\\d+:\\d\\d$/.test(t))
    .map((t) => { const [m, s] = t.split(':'); return Number(m) * 60 + Number(s); }) : [];`;
const barTimes = () => app.execute(`${barTimesScript} return times;`);
const waitForPosition = (test) => app.waitFor(`${barTimesScript} return times.length === 2 && (${test})(times[0]);`);

// Both themes chosen from the theme menu, as a user would (it sets the scheme's colours, not only the class).
async function pictures(name) {
  for (const theme of ['Light', 'Dark']) {
    await click(await element("return document.querySelector('button[title=\"Toggle theme\"]')"));
    await click(await element(`return [...document.querySelectorAll('[role=menuitem]')].find((item) => item.textContent.trim() === '${theme}')`));
    await sleep(400); // colour transitions
    writeFileSync(join(repoRoot, 'build', `e2e-${name}-${theme.toLowerCase()}.png`), Buffer.from(await app.screenshot(), 'base64'));
  }
  await click(await element("return document.querySelector('button[title=\"Toggle theme\"]')"));
  await click(await element("return [...document.querySelectorAll('[role=menuitem]')].find((item) => item.textContent.trim() === 'Light')"));
}

before(async () => {
  home = mkdtempSync(join(tmpdir(), 'nubo-e2e-player-'));
  library = join(home, 'Music Library');
  mkdirSync(library, { recursive: true });
  const sources = join(home, 'sources');
  mkdirSync(sources);
  tone(join(sources, 'Sunrise take 1.wav'), 440, seconds);
  tone(join(sources, 'Night Drive.wav'), 220, 5);
  const appData = join(home, '.local/share/com.tombrefi.nubo');
  mkdirSync(appData, { recursive: true });
  writeFileSync(join(appData, 'config.json'), JSON.stringify({
    library_path: library, database_path: join(library, '.nubo.db'), ffmpeg_path: null, setup_complete: true,
  }));
  makeLibraryFile(join(library, '.nubo.db'));
  app = await startApp({ home });
  await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null");

  const alpha = await ok('create_project', { name: 'Alpha Sessions', projectType: 'single', libraryPath: library });
  const beta = await ok('create_project', { name: 'Beta Works', projectType: 'ep', libraryPath: library });
  await ok('create_track', { input: {
    project_id: alpha.id, title: 'Sunrise', master_file_path: join(sources, 'Sunrise take 1.wav'), genre: 'Ambient, Drone', year: 2021,
  } });
  await ok('create_track', { input: { project_id: alpha.id, title: 'Untitled Idea', genre: 'Drone' } });
  await ok('create_track', { input: {
    project_id: beta.id, title: 'Night Drive', master_file_path: join(sources, 'Night Drive.wav'), genre: 'Synthwave', year: 2023,
  } });
});

after(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

test('the library lists the tracks of both projects, searches, filters and sorts them', async () => {
  await click(await button('Library', "document.querySelector('nav')"));
  await app.waitFor("return document.querySelectorAll('[data-testid=library-row]').length === 3");
  assert.deepEqual(await rowTitles(), ['Sunrise', 'Untitled Idea', 'Night Drive']);
  assert.equal(await countText(), '3 of 3 tracks');
  const projects = await app.execute(
    "return [...document.querySelectorAll('[data-testid=library-row]')].map((r) => r.children[4].textContent)");
  assert.deepEqual(projects, ['Alpha Sessions', 'Alpha Sessions', 'Beta Works']);

  const search = await element("return document.querySelector('input[placeholder=\"Search…\"]')");
  await type(search, 'NIGHT');
  await app.waitFor("return document.querySelectorAll('[data-testid=library-row]').length === 1");
  assert.deepEqual(await rowTitles(), ['Night Drive']);
  assert.equal(await countText(), '1 of 3 tracks');
  await click(await element("return document.querySelector('[aria-label=\"Clear search\"]')"));
  await app.waitFor("return document.querySelectorAll('[data-testid=library-row]').length === 3");

  await click(await element("return document.querySelector('[aria-label=Genre]')"));
  const options = await app.waitFor("const o = [...document.querySelectorAll('[role=option]')].map((o) => o.textContent); return o.length && o");
  assert.deepEqual(options, ['All genres', 'Ambient', 'Drone', 'Synthwave']);
  await click(await element("return [...document.querySelectorAll('[role=option]')].find((o) => o.textContent === 'Drone')"));
  await app.waitFor("return document.querySelectorAll('[data-testid=library-row]').length === 2");
  assert.deepEqual(await rowTitles(), ['Sunrise', 'Untitled Idea']);

  await click(await button('Title', "document.querySelector('thead')"));
  await click(await button('Title', "document.querySelector('thead')"));
  await app.waitFor("return document.querySelector('[data-testid=library-row] td:nth-child(3)').textContent === 'Untitled Idea'");
  await click(await button('Clear'));
  await app.waitFor("return document.querySelectorAll('[data-testid=library-row]').length === 3");
  assert.deepEqual(await rowTitles(), ['Untitled Idea', 'Sunrise', 'Night Drive'], 'clearing keeps the sort');
  await click(await button('Project', "document.querySelector('thead')"));
  await app.waitFor("return document.querySelector('[data-testid=library-row] td:nth-child(3)').textContent === 'Sunrise'");
  await pictures('library');
});

test('a track plays from the loopback server, its waveform seeks, and the cached waveform shows on the next play', async () => {
  await click(await rowButton('Sunrise', 'Play'));
  await app.waitFor("return document.querySelector('[data-testid=player-bar]') !== null");
  await click(await element("return document.querySelector('[title=\"Toggle Mute\"]')"));
  await app.waitFor(`
    const bar = document.querySelector('[data-testid=player-bar]');
    return bar.textContent.includes('Sunrise') && bar.textContent.includes('1:00') && bar.querySelector('[title=Pause]') !== null`);
  const [first] = await barTimes();
  await waitForPosition((time) => time >= 2);
  const [later, duration] = await barTimes();
  assert.ok(later >= first + 1, `time did not advance: ${first} then ${later}`);
  assert.equal(duration, seconds);

  await click(await element("return document.querySelector('[title=\"Show waveform\"]')"));
  await click(await button('Generate High-Res Waveform'));
  const surface = await element("return document.querySelector('[data-testid=waveform-surface]')");
  const [{ master_file_path: master }] = await ok('get_all_tracks', {});
  const cached = await app.execute(
    'return JSON.parse(localStorage.getItem(arguments[0]))', [`waveform_v2_${master.replace(/[^A-Za-z0-9]/g, '_')}`]);
  assert.equal(cached.length, 1200);
  // Each slice's peak follows the tone's envelope (the decoder resamples, so allow a little).
  const off = cached.map((peak, i) => Math.abs(peak - envelope(((i + 1) * seconds) / 1200)));
  assert.ok(Math.max(...off) < 0.03, `peaks stray from the envelope by ${Math.max(...off)}`);

  assert.equal(await app.execute('return getComputedStyle(arguments[0]).cursor', [{ [ELEMENT]: surface }]), 'crosshair');
  const width = await app.execute('return arguments[0].getBoundingClientRect().width', [{ [ELEMENT]: surface }]);
  await clickAt(surface, Math.round(width / 4));
  await waitForPosition((time) => time >= 44).catch(() => {});
  const [afterSeek] = await barTimes();
  assert.ok(afterSeek >= 44 && afterSeek <= 50, `a click at three quarters of a 60 s waveform gave ${afterSeek} s`);

  // Closed and played again: the panel stays open and draws the stored peaks without decoding.
  await click(await element("return document.querySelector('[title=\"Close player\"]')"));
  await app.waitFor("return document.querySelector('[data-testid=player-bar]') === null");
  await app.execute(`window.__waveformSeen = [];
    new MutationObserver(() => {
      const panel = document.querySelector('[data-testid=waveform-panel]');
      if (panel) window.__waveformSeen.push(panel.querySelector('canvas') ? 'peaks' : panel.textContent.includes('Decoding') ? 'decoding' : 'empty');
    }).observe(document.body, { childList: true, subtree: true });`);
  await click(await rowButton('Sunrise', 'Play'));
  await app.waitFor("return document.querySelector('[data-testid=waveform-surface]') !== null");
  const seen = await app.execute('return window.__waveformSeen');
  assert.ok(!seen.includes('decoding'), `the panel decoded again: ${seen}`);

  // The stored peaks seek as well: a click at the middle, then the pictures with half of it played.
  await app.waitFor("return document.querySelector('[data-testid=player-bar] [title=Pause]') !== null");
  await clickAt(await element("return document.querySelector('[data-testid=waveform-surface]')"), 0);
  await waitForPosition((time) => time >= 29 && time <= 35);

  await pictures('player');
  await click(await element("return document.querySelector('[title=\"Close player\"]')"));
});

// WebKit may fire neither can-play nor playing after a seek that waited for data: the bar must not
// stay on Loading… while the sound goes on.
test('after each of twelve seeks on the position slider the bar is back on Pause and the time moves on', async () => {
  await click(await rowButton('Sunrise', 'Play'));
  await app.waitFor("return document.querySelector('[data-testid=player-bar] [title=Pause]') !== null");
  const slider = await element("return document.querySelector('[data-testid=player-bar] [data-orientation]')");
  const width = await app.execute('return arguments[0].getBoundingClientRect().width', [{ [ELEMENT]: slider }]);
  const stuck = [];
  try {
    for (const share of [0.8, 0.2, 0.55, 0.1, 0.9, 0.35, 0.7, 0.05, 0.6, 0.25, 0.85, 0.45]) {
      await clickAt(slider, Math.round((share - 0.5) * width));
      const target = Math.floor(share * seconds);
      const back = await app.waitFor(`${barTimesScript}
        const pause = document.querySelector('[data-testid=player-bar] [title=Pause]');
        return pause !== null && times.length === 2 && times[0] >= ${target + 1} && times[0] <= ${target + 6};`, { timeoutMs: 20000 })
        .then(() => true, () => false);
      if (!back) {
        stuck.push({ share, title: await app.execute("return document.querySelector('[data-testid=player-bar] button').title"),
          times: await barTimes() });
      }
    }
    assert.deepEqual(stuck, [], 'seeks after which the bar did not show Pause with the time moving on');
    await picturesAtBothSizes('player-after-seeks');
  } finally {
    // The next test starts without a player, whatever happened here.
    await click(await element("return document.querySelector('[title=\"Close player\"]')"));
    await app.waitFor("return document.querySelector('[data-testid=player-bar]') === null");
  }
});

test('deleting a track from the library says that its master file goes, and removes it from disk', async () => {
  const [, , night] = await ok('get_all_tracks', {});
  assert.ok(existsSync(night.master_file_path));
  await click(await rowButton('Night Drive', 'Delete track'));
  const text = await app.waitFor("const d = document.querySelector('[role=alertdialog] p'); return d && d.textContent");
  assert.equal(text, `Delete Night Drive? Its master audio file ${night.master_filename} is deleted from disk too. This cannot be undone.`);
  await click(await button('Delete', "document.querySelector('[role=alertdialog]')"));
  await app.waitFor("return document.querySelectorAll('[data-testid=library-row]').length === 2");
  assert.equal(existsSync(night.master_file_path), false);
  assert.equal(await countText(), '2 of 2 tracks');
});

test('the waveform of a 10-minute WAV shows its progress, advancing, until the waveform is drawn', async () => {
  const long = join(home, 'sources', 'Long take.wav');
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i', 'sine=frequency=330:sample_rate=48000:duration=600',
    '-ac', '2', '-c:a', 'pcm_s16le', long]);
  const [alpha] = (await ok('get_projects', {})).filter((project) => project.name === 'Alpha Sessions');
  await ok('create_track', { input: { project_id: alpha.id, title: 'Long take', master_file_path: long } });
  // The library reads its tracks again when its tab is shown again.
  await click(await button('Dashboard', "document.querySelector('nav')"));
  await click(await button('Library', "document.querySelector('nav')"));
  await click(await rowButton('Long take', 'Play'));
  await app.waitFor(`const bar = document.querySelector('[data-testid=player-bar]');
    return bar !== null && bar.textContent.includes('Long take') && bar.textContent.includes('10:00')`);
  if (await app.execute("return document.querySelector('[data-testid=waveform-panel]') === null")) {
    await click(await element("return document.querySelector('[title=\"Show waveform\"]')"));
  }

  // Every state of the progress, however brief, from the page itself.
  await app.execute(`window.__progressSeen = [];
    const look = () => {
      const bar = document.querySelector('[role=progressbar][aria-label="Waveform progress"]');
      const state = bar ? bar.getAttribute('aria-valuenow') + ' ' + bar.nextElementSibling.textContent
        : document.querySelector('[data-testid=waveform-surface]') ? 'drawn' : 'none';
      if (window.__progressSeen.at(-1) !== state) window.__progressSeen.push(state);
    };
    new MutationObserver(look).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    return true;`);
  const started = Date.now();
  await click(await button('Generate High-Res Waveform'));
  // Reading and decoding 115 MB takes under a minute at a load of 50, over two at 85.
  await app.waitFor("return document.querySelector('[data-testid=waveform-surface]') !== null", { timeoutMs: 180000 });
  const took = Date.now() - started;
  const seen = await app.execute('return window.__progressSeen');

  const reading = seen.map((state) => /^(\d+) Step 1 of 2: reading the file \((\d+)%\)$/.exec(state)).filter(Boolean);
  const shares = reading.map((match) => Number(match[2]));
  assert.ok(shares.length >= 3, `the reading showed ${shares.length} shares: ${JSON.stringify(seen)}`);
  assert.deepEqual(shares, [...shares].sort((a, b) => a - b), 'the share read only goes up');
  // The last share may be drawn together with the decoding step, so only most of the file is sure to be seen.
  assert.ok(shares.at(-1) >= 50, `the reading was last shown at ${shares.at(-1)}%`);
  reading.forEach((match) => assert.equal(match[1], match[2], 'the bar and its text agree'));
  const decoding = seen.indexOf('100 Step 2 of 2: decoding the audio…');
  assert.ok(decoding > seen.indexOf(reading.at(-1)[0]), `decoding follows the reading: ${JSON.stringify(seen)}`);
  assert.equal(seen.at(-1), 'drawn');
  // From the press to the drawing, something said how far it had come.
  const firstShown = seen.findIndex((state) => state !== 'none');
  assert.ok(seen.slice(firstShown, -1).every((state) => state !== 'none' && state !== 'drawn'), JSON.stringify(seen));
  console.log(`waveform of 10 minutes: ${took} ms, ${shares.length} shares shown while reading`);

  // The progress in pictures: Regenerate starts it again whenever it has finished.
  await picturesAtBothSizes('waveform-progress', async () => {
    await app.execute(`const again = document.querySelector('[title="Regenerate waveform"]'); again?.click(); return true;`);
    await app.waitFor("return document.querySelector('[role=progressbar][aria-label=\"Waveform progress\"]') !== null", { timeoutMs: 30000 });
    await sleep(300);
  });
  await app.waitFor("return document.querySelector('[data-testid=waveform-surface]') !== null", { timeoutMs: 180000 });
  await click(await element("return document.querySelector('[title=\"Close player\"]')"));
});
