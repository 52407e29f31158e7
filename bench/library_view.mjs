// The library view on 10,000 tracks in the real window: opening the route until its first rows
// are drawn, against get_all_tracks alone through the bridge; and a keystroke in its search box
// until the list is redrawn, against a keystroke in a bare input on the same page.
// Run under a display after a build: xvfb-run -a -s "-screen 0 1600x1200x24" node bench/library_view.mjs [tracks]

import { join } from 'node:path';
import { alternate, bridgeOk, ELEMENT, sqlite, startOnNewLibrary } from './page_bench.mjs';

const trackCount = Number(process.argv[2] ?? 10000);
const pairs = Number(process.argv[3] ?? 9);

// Tracks spread over 500 projects, with genres, years, durations and master files, as the
// get_all_tracks benchmark makes them.
function fillLibrary(database) {
  sqlite(database, `
    BEGIN;
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499)
    INSERT INTO projects (id, name, type, folder_path, created_date, modified_date)
      SELECT printf('project-%08d', i), 'Project ' || ((i * 7919) % 500), 'lp', '/library/projects/p' || i,
             '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00' FROM n;
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199)
    INSERT INTO artists (id, name, created_date, modified_date) SELECT printf('artist-%08d', i), 'Artist ' || i, 'x', 'x' FROM n;
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${trackCount - 1})
    INSERT INTO tracks (id, project_id, title, track_number, primary_artist_id, master_file_id, album, genre, year, bpm, key,
                        order_index, created_date, modified_date)
      SELECT printf('track-%08d', i), printf('project-%08d', i % 500), 'Track title number ' || i, i / 500 + 1,
             printf('artist-%08d', i % 200), printf('file-%08d', i), 'Album ' || (i % 500),
             json_extract('["Rock","Pop, Indie","Jazz","Electronic","Ambient, Drone","Hip-Hop","Folk","Classical"]', '$[' || (i % 8) || ']'),
             2000 + i % 25, 90.0 + (i % 80) * 0.5, 'A minor', i / 500,
             '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00' FROM n;
    INSERT INTO files (id, track_id, filename, original_filename, file_path, file_type, size_bytes, duration_seconds,
                       sample_rate, bit_depth, channels, format, created_date)
      SELECT master_file_id, id, 'Track ' || substr(id, 7) || '.wav', 'x.wav',
             '/library/projects/' || project_id || '/tracks/' || id || '.wav', 'audio_master', 52428800,
             30.0 + (CAST(substr(id, 7) AS INTEGER) % 700), 48000, 24, 2, 'wav', '2024-01-01T00:00:00+00:00' FROM tracks;
    COMMIT;`);
}

const session = await startOnNewLibrary('nubo-bench-library-');
const { app } = session;
try {
  fillLibrary(join(session.library, '.nubo.db'));
  const tracks = await bridgeOk(app, 'get_all_tracks', {});
  console.log(`library: ${tracks.length} tracks`);

  // In-page helpers: a sidebar entry by name, and the time until the next frame is painted.
  await app.execute(`
    window.__bench = {
      sidebar: (name) => [...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === name),
      painted: () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
      rows: () => document.querySelectorAll('[data-testid=library-row]').length,
    };`);

  const bridgeCall = () => app.executeAsync(`
    const done = arguments[arguments.length - 1];
    const start = performance.now();
    window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd: 'get_all_tracks', args: {} }))
      .then((reply) => { if (typeof reply === 'string') JSON.parse(reply); done(performance.now() - start); });`);

  // From the click on the sidebar's Library entry to the first rows painted.
  const openLibrary = async () => {
    await app.executeAsync(`const done = arguments[arguments.length - 1];
      window.__bench.sidebar('Dashboard').click();
      window.__bench.painted().then(() => setTimeout(done, 300));`);
    return app.executeAsync(`
      const done = arguments[arguments.length - 1];
      const start = performance.now();
      window.__bench.sidebar('Library').click();
      const check = () => window.__bench.rows() > 0
        ? window.__bench.painted().then(() => done(performance.now() - start))
        : requestAnimationFrame(check);
      check();`);
  };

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
  const keys = ['7', '\uE003']; // a digit that narrows the list, then Backspace that widens it again
  let key = 0;
  const keystroke = async (element, changed) => {
    const timing = app.executeAsync(`const done = arguments[arguments.length - 1];
      window.__bench.timeKey(arguments[0], ${changed}).then(done);`, [{ [ELEMENT]: element }]);
    await app.session('POST', `/element/${element}/value`, { text: keys[key++ % 2] });
    return timing;
  };
  const countText = "document.querySelector('[data-testid=library-view] p').textContent";
  const bareKey = () => keystroke(bare, `((before) => () => document.getElementById('bench-bare-input').value !== before)(document.getElementById('bench-bare-input').value)`);
  const searchKey = () => keystroke(search, `((before) => () => ${countText} !== before)(${countText})`);
  await bareKey();
  await bareKey();
  const typing = await alternate('search keystroke to list redrawn, against a keystroke in a bare input', pairs * 2, bareKey, searchKey);

  console.log(`\nfirst rows: ${open.measured.toFixed(0)} ms, ${open.median.toFixed(2)}x get_all_tracks (target 1.5x)`);
  console.log(`search keystroke: ${typing.measured.toFixed(0)} ms (target 100 ms)`);
} finally {
  await session.close();
}
