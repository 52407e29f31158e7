// The library view on 10,000 tracks (or as many as asked) in the real window: opening the route
// until its first rows are drawn, against get_all_tracks alone through the bridge; a keystroke in
// its search box until the list is redrawn, against a keystroke in a bare input on the same page;
// the application's peak over one get_all_tracks from the page against the reply's size; and the
// web process's size before, during and after each of several visits to the view.
// Usage: bash bench/library_view.sh [tracks] [pairs]   (builds into build/bench/page)

import { execFileSync } from 'node:child_process';
import { replyText } from '../tests/e2e/webdriver.mjs';
import { join } from 'node:path';
import {
  alternate, appProcessOf, bridgeOk, ELEMENT, installPageHelpers, loadAverage, peakKiB, residentKiB, resetPeak,
  startOnNewLibrary, timedBridgeCall, timedSidebarOpen, webProcessOf,
} from './page_bench.mjs';

const trackCount = Number(process.argv[2] ?? 10000);
const pairs = Number(process.argv[3] ?? 9);

// The get_all_tracks benchmark's generator writes the library before the application opens it:
// tracks spread over 500 projects and 200 artists, each with a probed master file.
const fillLibrary = (library) => execFileSync(join(process.env.BENCH_DIR, 'bench-tracks'),
  ['--fill', join(library, '.nubo.db'), String(trackCount)]);

const session = await startOnNewLibrary('nubo-bench-library-', { prepare: fillLibrary });
const { app } = session;
try {
  const tracks = await bridgeOk(app, 'get_all_tracks', {});
  console.log(`library: ${tracks.length} tracks`);

  await installPageHelpers(app, '[data-testid=library-row]');
  const bridgeCall = timedBridgeCall(app, 'get_all_tracks');
  const openLibrary = timedSidebarOpen(app, 'Library');

  await bridgeCall();
  await openLibrary();
  const open = await alternate('open /library to first rows, against get_all_tracks through the bridge', pairs, bridgeCall, openLibrary);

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
  const search = (await app.execute("return document.querySelector('input[placeholder=\"Search…\"]')"))[ELEMENT];
  const bare = (await app.execute("return document.getElementById('bench-bare-input')"))[ELEMENT];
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
  const searchKey = () => keystroke(search, `((before) => () => ${countText} !== before)(${countText})`);
  await bareKey();
  await bareKey();
  const typing = await alternate('search keystroke to list redrawn, against a keystroke in a bare input', pairs * 2, bareKey, searchKey);

  // The application's process over one call from the page: its peak above its size before, against the reply.
  const appPid = appProcessOf(session.home);
  const peaks = [];
  for (let i = 0; i < 3; i += 1) {
    const before = resetPeak(appPid);
    const replyChars = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      window.webkit.messageHandlers.ipc
        .postMessage(JSON.stringify({ cmd: 'get_all_tracks', args: {}, token: window.__nuboBridgeToken }))
        .then(${replyText}).then((reply) => done(reply.length));`);
    peaks.push({ growth: (peakKiB(appPid) - before) * 1024, reply: replyChars });
  }
  const growth = peaks.map((peak) => peak.growth).sort((x, y) => x - y)[1];
  const reply = peaks[0].reply;
  console.log(`get_all_tracks from the page: reply ${(reply / 1e6).toFixed(1)} MB, application's peak above its size ` +
    `${(growth / 1e6).toFixed(1)} MB, ${(growth / reply).toFixed(2)}x the reply (median of 3; target 2x)`);

  // The web process on the dashboard, with the library drawn, and back on the dashboard, visit after visit.
  const webPid = webProcessOf(session.home);
  const settle = () => app.executeAsync('const done = arguments[arguments.length - 1]; setTimeout(done, 2000);');
  await app.execute("window.__bench.sidebar('Dashboard').click();");
  await settle();
  console.log(`web process on the dashboard: ${(residentKiB(webPid) / 1024).toFixed(0)} MB`);
  for (let visit = 1; visit <= 4; visit += 1) {
    await openLibrary();
    await settle();
    const inView = residentKiB(webPid);
    await app.execute("window.__bench.sidebar('Dashboard').click();");
    await settle();
    console.log(`  visit ${visit}: ${(inView / 1024).toFixed(0)} MB in the library, ${(residentKiB(webPid) / 1024).toFixed(0)} MB after leaving`);
  }

  console.log(`\nfirst rows: ${open.measured.toFixed(0)} ms, ${open.median.toFixed(2)}x get_all_tracks (target 1.5x)`);
  console.log(`search keystroke: ${typing.measured.toFixed(0)} ms (target 100 ms)`);
  console.log(`load average ${loadAverage()}`);
} finally {
  await session.close();
}
