// The library view on 10,000 tracks (or as many as asked) in the real window: the web process's
// size on the dashboard before any visit, then in the library and after leaving it, visit after
// visit, with the first search keystroke of each visit, beside the same process (a fresh
// application on the same library) calling get_all_tracks from the page as often, each reply
// parsed and kept by nothing; opening the route until its first rows are drawn, against
// get_all_tracks alone through the bridge; a keystroke in its search box until the list is
// redrawn, against a keystroke in a bare input on the same page; the application's peak over one
// get_all_tracks from the page against the reply's size; and, last, whether the lists of earlier
// visits are still held once the page has allocated enough to make the collector run.
// Usage: bash bench/library_view.sh [tracks] [pairs]   (builds into build/bench/page)

import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { replyText } from '../tests/e2e/webdriver.mjs';
import {
  alternate, appProcessOf, ELEMENT, installPageHelpers, loadAverage, peakKiB, residentKiB, resetPeak, spread,
  startOnNewLibrary, timedBridgeCall, timedSidebarOpen, webProcessOf,
} from './page_bench.mjs';

const trackCount = Number(process.argv[2] ?? 10000);
const pairs = Number(process.argv[3] ?? 9);

// The get_all_tracks benchmark's generator writes the library before the application opens it:
// tracks spread over 500 projects and 200 artists, each with a probed master file.
const fillLibrary = (library) => execFileSync(join(process.env.BENCH_DIR, 'bench-tracks'),
  ['--fill', join(library, '.nubo.db'), String(trackCount)]);

const visits = Number(process.env.BENCH_VISITS ?? 4);
const settleMs = 3000;
const wait = (ms) => new Promise((done) => setTimeout(done, ms));
const megabytes = (kib) => (kib / 1024).toFixed(0);

// The reference for the web process's size: the list through the bridge and parsed, without the view.
{
  const session = await startOnNewLibrary('nubo-bench-library-reference-', { prepare: fillLibrary });
  try {
    const webPid = webProcessOf(session.home);
    await wait(settleMs);
    const before = residentKiB(webPid);
    const sizes = [];
    for (let call = 1; call <= visits; call += 1) {
      await session.app.executeAsync(`
        const done = arguments[arguments.length - 1];
        window.webkit.messageHandlers.ipc
          .postMessage(JSON.stringify({ cmd: 'get_all_tracks', args: {}, token: window.__nuboBridgeToken }))
          .then(${replyText}).then((reply) => done(JSON.parse(reply).ok.length));`);
      await wait(settleMs);
      sizes.push(residentKiB(webPid));
    }
    console.log(`reference, get_all_tracks from the page, parsed and dropped: ${megabytes(before)} MB before, then ` +
      sizes.map((size) => `${megabytes(size)} (+${megabytes(size - before)})`).join(', ') + ' MB after each call');
  } finally {
    await session.close();
  }
}

const session = await startOnNewLibrary('nubo-bench-library-', { prepare: fillLibrary });
const { app } = session;
try {
  // The tracks of each list the page parses, held weakly, so the end can tell which are still
  // held: the page parses a long list a part at a time, so the first track of each part stands for it.
  await app.execute(`
    const parse = JSON.parse;
    window.__benchLists = [];
    JSON.parse = (text, ...rest) => {
      const value = parse(text, ...rest);
      // A part's tracks, or a reply handed over whole.
      const tracks = Array.isArray(value) ? value : value?.ok;
      if (typeof text === 'string' && text.length > 1e4 && Array.isArray(tracks) && typeof tracks[0] === 'object')
        window.__benchLists.push(new WeakRef(tracks[0]));
      return value;
    };`);
  await installPageHelpers(app, '[data-testid=library-row]');
  const bridgeCall = timedBridgeCall(app, 'get_all_tracks');
  const openLibrary = timedSidebarOpen(app, 'Library');

  // A keystroke through WebDriver into a field; the page times keydown to the frame painted after its effect.
  await app.execute(`
    const bare = document.createElement('input');
    bare.id = 'bench-bare-input';
    bare.style.cssText = 'position:fixed;left:0;bottom:0;width:120px;z-index:100';
    document.body.append(bare);
    window.__bench.timeKey = (field, changed) => new Promise((done) => {
      field.addEventListener('keydown', () => {
        const start = performance.now();
        const check = () => changed() ? window.__bench.painted().then(() => done(performance.now() - start)) : requestAnimationFrame(check);
        setTimeout(check);
      }, { once: true, capture: true });
    });`);
  const elementOf = async (script) => (await app.execute(script))[ELEMENT];
  const searchBox = () => elementOf("return document.querySelector('input[placeholder=\"Search…\"]')");
  const bare = await elementOf("return document.getElementById('bench-bare-input')");
  // Each field in turn gets a digit that narrows the list, then Backspace that widens it again.
  const keys = ['7', '\uE003'];
  const typed = new Map();
  const keystroke = async (element, changed) => {
    const count = typed.get(element) ?? 0;
    typed.set(element, count + 1);
    // The listener is in place before the key is sent; its timing is collected after.
    await app.execute(`window.__bench.timing = window.__bench.timeKey(arguments[0], ${changed});`, [{ [ELEMENT]: element }]);
    await app.command('POST', `/element/${element}/value`, { text: keys[count % 2] });
    return app.executeAsync('window.__bench.timing.then(arguments[arguments.length - 1]);');
  };
  const countText = "document.querySelector('[data-testid=library-view] p').textContent";
  const bareKey = () => keystroke(bare, `((before) => () => document.getElementById('bench-bare-input').value !== before)(document.getElementById('bench-bare-input').value)`);
  const searchKey = (element) => () => keystroke(element, `((before) => () => ${countText} !== before)(${countText})`);

  // The web process on the dashboard before any visit, with the library drawn, and back on the
  // dashboard, visit after visit; each visit types its first search key (and takes it back) first.
  // No track list has reached the page before this (the view's count of them is read in the first visit).
  const webPid = webProcessOf(session.home);
  const settle = () => wait(settleMs);
  const toDashboard = () => app.execute("window.__bench.sidebar('Dashboard').click();");
  await toDashboard();
  await settle();
  const before = residentKiB(webPid);
  console.log(`web process on the dashboard before any visit: ${megabytes(before)} MB`);
  const firstKeys = [];
  for (let visit = 1; visit <= visits; visit += 1) {
    await openLibrary();
    await settle();
    if (visit === 1) console.log(`library: ${await app.execute(`return ${countText};`)}`);
    const search = await searchBox();
    firstKeys.push(await searchKey(search)());
    await searchKey(search)();
    const inView = residentKiB(webPid);
    await toDashboard();
    await settle();
    const after = residentKiB(webPid);
    console.log(`  visit ${visit}: ${megabytes(inView)} MB in the library, ${megabytes(after)} MB after leaving ` +
      `(+${megabytes(after - before)}); first search key ${firstKeys.at(-1).toFixed(0)} ms`);
  }
  const visitLists = await app.execute('return window.__benchLists.length;');
  if (visitLists === 0) throw new Error('no track list was seen parsed in the visits');

  await bridgeCall();
  const open = await alternate('open /library to first rows, against get_all_tracks through the bridge', pairs, bridgeCall, openLibrary);

  const search = await searchBox();
  await bareKey();
  await bareKey();
  const typing = await alternate('search keystroke to list redrawn, against a keystroke in a bare input', pairs * 2, bareKey, searchKey(search));

  // The application's process over one call from the page: its peak above its size before, against the reply.
  const appPid = appProcessOf(session.home);
  const peaks = [];
  for (let i = 0; i < 3; i += 1) {
    const start = resetPeak(appPid);
    const replyChars = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      window.webkit.messageHandlers.ipc
        .postMessage(JSON.stringify({ cmd: 'get_all_tracks', args: {}, token: window.__nuboBridgeToken }))
        .then(${replyText}).then((reply) => done(reply.length));`);
    peaks.push({ growth: (peakKiB(appPid) - start) * 1024, reply: replyChars });
  }
  const growth = peaks.map((peak) => peak.growth).sort((x, y) => x - y)[1];
  const reply = peaks[0].reply;
  console.log(`get_all_tracks from the page: reply ${(reply / 1e6).toFixed(1)} MB, application's peak above its size ` +
    `${(growth / 1e6).toFixed(1)} MB, ${(growth / reply).toFixed(2)}x the reply (median of 3; target 2x)`);

  // The page allocates small objects, held, until the lists of the visits are let go, or 2 GB at most.
  await toDashboard();
  let held = visitLists;
  for (let step = 0; step < 50 && held > 0; step += 1) {
    held = await app.execute(`
      window.__benchHeld ??= [];
      for (let i = 0; i < 200000; i += 1) window.__benchHeld.push({ i, text: 'x' + i });
      return window.__benchLists.slice(0, arguments[0]).filter((list) => list.deref() !== undefined).length;`, [visitLists]);
  }
  await app.execute('window.__benchHeld = null;');
  console.log(`parts of the lists the ${visits} visits read, still held after the page made the collector run: ${held} of ${visitLists}`);

  const keys1 = spread(firstKeys);
  console.log(`\nfirst rows: ${open.measured.toFixed(0)} ms, ${open.median.toFixed(2)}x get_all_tracks (target 1.5x)`);
  console.log(`search keystroke: median ${typing.measured.toFixed(0)} ms, quartiles ${typing.measuredSpread.low.toFixed(0)}..` +
    `${typing.measuredSpread.high.toFixed(0)} ms (target 100 ms); a visit's first: median ${keys1.median.toFixed(0)} ms, ` +
    `quartiles ${keys1.low.toFixed(0)}..${keys1.high.toFixed(0)} ms`);
  console.log(`load average ${loadAverage()}`);
} finally {
  await session.close();
}
