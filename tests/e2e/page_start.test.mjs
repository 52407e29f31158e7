// What the page shows at start for a library that is set up: the application,
// the recovery dialog when its database is damaged, or the missing-library
// dialog when its file is gone.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { makeLibraryFile, repoRoot, startApp } from './webdriver.mjs';

// A home whose configuration says setup is done, with the library at a path of its own.
function homeWithLibrary() {
  const home = mkdtempSync(join(tmpdir(), 'nubo-e2e-library-'));
  const library = join(home, 'Music Library');
  mkdirSync(library);
  const dataDir = join(home, '.local/share/com.tombrefi.nubo');
  mkdirSync(dataDir, { recursive: true });
  const config = {
    library_path: library,
    database_path: join(home, 'elsewhere', 'ignored.db'),
    ffmpeg_path: null,
    setup_complete: true,
  };
  writeFileSync(join(dataDir, 'config.json'), JSON.stringify(config, null, 2));
  return { home, library };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// WCAG contrast of two computed colours ("rgb(r, g, b)").
function contrast(first, second) {
  const luminance = (colour) => {
    const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((c) => {
      const v = Number(c) / 255;
      return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [high, low] = [luminance(first), luminance(second)].sort((a, b) => b - a);
  return (high + 0.05) / (low + 0.05);
}

const clickDialogButton = (app, text) =>
  app.execute(`[...document.querySelectorAll('[role=alertdialog] button')]
    .find((b) => b.textContent === ${JSON.stringify(text)}).click(); return true;`);

test('a set-up library without its file asks before making a new one, which lies beside the library', async () => {
  const { home, library } = homeWithLibrary();
  const app = await startApp({ home });
  try {
    await app.waitFor("return document.querySelector('[role=alertdialog]') !== null");
    assert.equal(await app.execute("return document.querySelector('[role=alertdialog] h2').textContent"), 'Library Not Found');
    const text = await app.execute("return document.querySelector('[role=alertdialog]').textContent");
    assert.ok(text.includes(join(library, '.nubo.db')), text);
    assert.equal(existsSync(join(library, '.nubo.db')), false, 'nothing is created before the user asks');

    await clickDialogButton(app, 'Create Empty Library');
    await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null");
    assert.ok(existsSync(join(library, '.nubo.db')), 'the database lies in the library folder');
    assert.equal(existsSync(join(home, 'elsewhere')), false, 'database_path is not used');

    // Choose the dark theme through the header's theme menu, as a user would.
    await app.execute(`document.querySelector('button[aria-label="Toggle theme"]')
      .dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })); return true;`);
    await app.waitFor("return [...document.querySelectorAll('[role=menuitem]')].some((e) => e.textContent === 'Dark')");
    await app.execute(`[...document.querySelectorAll('[role=menuitem]')].find((e) => e.textContent === 'Dark').click();
      return true;`);
    await app.waitFor("return document.documentElement.classList.contains('dark')");
    assert.equal(await app.execute("return localStorage.getItem('nubo-theme')"), 'dark');
    assert.equal(await app.execute('return getComputedStyle(document.body).backgroundColor'), 'rgb(2, 8, 23)');
    await sleep(2700); // the root's fade-in
    writeFileSync(join(repoRoot, 'build', 'e2e-app-dark.png'), Buffer.from(await app.screenshot(), 'base64'));
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('a library file that went away is restored from the newest backup, with its projects', async () => {
  const { home, library } = homeWithLibrary();
  let app = await startApp({ home });
  try {
    await app.waitFor("return document.querySelector('[role=alertdialog]') !== null");
    await clickDialogButton(app, 'Create Empty Library');
    await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null");
    const made = await app.bridge('create_project', { name: 'Kept Safe', projectType: 'single', libraryPath: library });
    assert.ok(made.ok, JSON.stringify(made));
    // The copy runs on after the reply; closing the window at once must not cut it off.
    assert.deepEqual(await app.bridge('trigger_backup'), { ok: null });
    await app.close();

    // The user moves the library file away; the next start must not open an empty library.
    for (const suffix of ['', '-wal', '-shm']) rmSync(join(library, `.nubo.db${suffix}`), { force: true });
    app = await startApp({ home });
    assert.ok(existsSync(join(home, '.local/share/com.tombrefi.nubo/backups/nubo_backup.db')),
      'the backup asked for was finished before the application ended');
    await app.waitFor("return document.querySelector('[role=alertdialog]') !== null");
    assert.equal(await app.execute("return document.querySelector('[role=alertdialog] h2').textContent"), 'Library Not Found');
    await sleep(2700); // the root's fade-in
    for (const [width, height] of [[1024, 600], [1600, 1200]]) {
      await app.command('POST', '/window/rect', { width, height });
      for (const theme of ['light', 'dark']) {
        await app.execute(`document.documentElement.classList.toggle('dark', ${theme === 'dark'}); return true;`);
        const [text, surface, fits] = await app.execute(`
          const line = document.querySelector('[role=alertdialog] p');
          let panel = line;
          while (getComputedStyle(panel).backgroundColor === 'rgba(0, 0, 0, 0)') panel = panel.parentElement;
          const box = document.querySelector('[role=alertdialog]').getBoundingClientRect();
          return [getComputedStyle(line).color, getComputedStyle(panel).backgroundColor,
            box.top >= 0 && box.bottom <= innerHeight && box.left >= 0 && box.right <= innerWidth];`);
        assert.ok(contrast(text, surface) >= 4.5, `${theme}: ${text} on ${surface} reads at ${contrast(text, surface)}:1`);
        assert.ok(fits, `the dialog fits a ${width}x${height} window`);
        const picture = join(repoRoot, 'build', `e2e-library-missing-${width}x${height}-${theme}.png`);
        writeFileSync(picture, Buffer.from(await app.screenshot(), 'base64'));
      }
    }

    await clickDialogButton(app, 'Restore from Backup');
    await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null").catch(async (error) => {
      throw new Error(`${error.message}; the page shows: ${await app.execute('return document.body.innerText')}`);
    });
    const projects = await app.bridge('get_projects');
    assert.deepEqual(projects.ok.map((project) => project.name), ['Kept Safe']);
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('a damaged database shows the recovery dialog; a failed restore says why and keeps it', async () => {
  const { home, library } = homeWithLibrary();
  writeFileSync(join(library, '.nubo.db'), 'this is not a database file, only text that fills a page. '.repeat(80));
  const app = await startApp({ home });
  try {
    await app.waitFor("return document.querySelector('[role=alertdialog]') !== null");
    const title = await app.execute("return document.querySelector('[role=alertdialog] h2').textContent");
    assert.equal(title, 'Database Corrupted');
    assert.equal(await app.execute("return document.querySelector('[data-testid=app-frame]')"), null);

    await app.execute(`[...document.querySelectorAll('[role=alertdialog] button')]
      .find((b) => b.textContent === 'Restore from Backup').click(); return true;`);
    const message = await app.waitFor(`const line = [...document.querySelectorAll('[role=alertdialog] p')]
      .find((p) => p.textContent.startsWith('Restore failed: '));
      return line ? line.textContent : null;`);
    assert.match(message, /^Restore failed: .+/);
    assert.ok(await app.execute("return document.querySelector('[role=alertdialog]') !== null"));
    await sleep(2700);

    // The error text must stay readable on the dialog in both themes.
    for (const theme of ['light', 'dark']) {
      await app.execute(`document.documentElement.classList.toggle('dark', ${theme === 'dark'}); return true;`);
      const [text, surface] = await app.execute(`
        const line = [...document.querySelectorAll('[role=alertdialog] p')]
          .find((p) => p.textContent.startsWith('Restore failed: '));
        let panel = line;
        while (getComputedStyle(panel).backgroundColor === 'rgba(0, 0, 0, 0)') panel = panel.parentElement;
        return [getComputedStyle(line).color, getComputedStyle(panel).backgroundColor];`);
      assert.ok(contrast(text, surface) >= 4.5, `${theme}: ${text} on ${surface} reads at ${contrast(text, surface)}:1`);
      writeFileSync(join(repoRoot, 'build', `e2e-corrupted-${theme}.png`), Buffer.from(await app.screenshot(), 'base64'));
    }
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});

// A reloaded page asks for the library again; its check runs while the page loads, as at
// start. What the library holds comes back, and damage done to it meanwhile is reported: the
// check is that reload's own, not one kept from before.
test('a reload opens the library afresh: its projects come back, and damage done since is reported', async () => {
  const { home, library } = homeWithLibrary();
  const database = join(library, '.nubo.db');
  makeLibraryFile(database);
  const app = await startApp({ home });
  const recent = `const names = [...document.querySelectorAll('section[aria-label="Recent Projects"] li p:first-child')]
    .map((name) => name.textContent);
    return names.length > 0 ? names : null;`;
  try {
    await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null");
    // Written beside the application, so only a read after the reload can show it.
    execFileSync('sqlite3', [database, `INSERT INTO projects (id, name, type, status, folder_path, created_date, modified_date)
      VALUES ('written-beside', 'Written Beside', 'single', 'mixing', '/nowhere', '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')`]);
    await app.command('POST', '/refresh', {});
    assert.deepEqual(await app.waitFor(recent), ['Written Beside']);

    writeFileSync(database, 'this is not a database file, only text that fills a page. '.repeat(80));
    await app.command('POST', '/refresh', {});
    await app.waitFor("return document.querySelector('[role=alertdialog]') !== null");
    assert.equal(await app.execute("return document.querySelector('[role=alertdialog] h2').textContent"), 'Database Corrupted');
    assert.equal(await app.execute("return document.querySelector('[data-testid=app-frame]')"), null);
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});

// The splash reaches the screen before the page parses the script that draws the
// application: what the start page loads before its first paint (its module script and
// the modules that one imports) is small, and the application still draws.
test('the start page loads only a small script before the splash is painted', async () => {
  const { home } = homeWithLibrary();
  const app = await startApp({ home });
  try {
    // Without its file the library asks what to do: the application's script has drawn.
    await app.waitFor("return document.querySelector('[role=alertdialog]') !== null");
    // A window shown late (a busy machine) may have drawn nothing yet: its first paint is awaited.
    await app.waitFor("return performance.getEntriesByType('paint').some((entry) => entry.name === 'first-contentful-paint')");
    const seen = await app.executeAsync(`const done = arguments[arguments.length - 1];
      fetch('/index.html').then((response) => response.text()).then(async (html) => {
        const page = new DOMParser().parseFromString(html, 'text/html');
        const first = [...page.querySelectorAll('script[type=module][src], link[rel=modulepreload]')]
          .map((element) => element.getAttribute('src') ?? element.getAttribute('href'));
        const sizes = await Promise.all(first.map(async (path) => (await (await fetch(path)).arrayBuffer()).byteLength));
        done({ first, bytes: sizes.reduce((sum, size) => sum + size, 0) });
      });`);
    assert.ok(seen.first.length >= 1, JSON.stringify(seen));
    assert.ok(seen.bytes < 32 * 1024, `the start page's first script is small: ${JSON.stringify(seen)}`);
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});

// The style sheet no longer holds the splash's first paint, so the start page repeats the
// sheet's rules that reach the splash: the splash looks the same before the sheet applies.
test('the splash looks the same before the style sheet applies as after it', async () => {
  const { home } = homeWithLibrary();
  const app = await startApp({ home });
  try {
    await app.waitFor("return document.querySelector('[role=alertdialog]') !== null");
    const found = await app.executeAsync(`const done = arguments[arguments.length - 1];
      (async () => {
        const link = document.querySelector('link[rel=stylesheet]');
        const html = await (await fetch('/index.html')).text();
        // The start page's own body in place of the application, in the theme it starts in.
        document.body.innerHTML = new DOMParser().parseFromString(html, 'text/html').body.innerHTML;
        document.documentElement.removeAttribute('class');
        document.documentElement.removeAttribute('style');
        const shown = [document.documentElement, document.body, ...document.querySelectorAll('#root, #root *')];
        // Borders 0 wide draw nothing whatever their style and colour; these others show nothing here.
        const ignored = /^border-.*-(style|color)$|^-webkit-tap-highlight-color$|^tab-size$|^color-scheme$|^--/;
        const look = () => shown.map((element) => {
          const style = getComputedStyle(element);
          const box = element.getBoundingClientRect();
          const seen = { box: [box.x, box.y, box.width, box.height].join(' ') };
          for (const name of style) if (!ignored.test(name)) seen[name] = style.getPropertyValue(name);
          return seen;
        });
        const applied = look();
        link.sheet.disabled = true;
        const before = look();
        link.sheet.disabled = false;
        const differences = [];
        shown.forEach((element, index) => {
          for (const [name, value] of Object.entries(applied[index])) {
            if (before[index][name] !== value) {
              differences.push(element.tagName + '.' + (element.getAttribute('class') ?? '') + ' ' + name + ': ' + before[index][name] + ' before, ' + value + ' after');
            }
          }
        });
        done({ media: link.media, differences });
      })().catch((error) => done({ error: String(error) }));`);
    assert.equal(found.media, 'all', `the sheet applies to the screen once loaded: ${JSON.stringify(found)}`);
    assert.deepEqual(found.differences, []);
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});

// Watches the page from its document's start: the commands it sends, in order, and what
// takes the splash's place in the root first.
const startWatch = `
  window.__startWatch = { commands: [], firstDrawn: null };
  const handler = window.webkit.messageHandlers.ipc;
  const post = handler.postMessage.bind(handler);
  handler.postMessage = (message) => {
    try { window.__startWatch.commands.push(JSON.parse(message).cmd); } catch {}
    return post(message);
  };
  document.addEventListener('DOMContentLoaded', () => {
    const root = document.getElementById('root');
    new MutationObserver((records, observer) => {
      if (root.querySelector('.splash')) return;
      const first = root.firstElementChild;
      window.__startWatch.firstDrawn = first?.getAttribute('data-testid') ?? first?.textContent ?? '';
      observer.disconnect();
    }).observe(root, { childList: true });
  });
`;

// The host answers the start-up check while the page's script loads, so the application
// replaces the splash in its first drawing, without the loading state between them.
test('a set-up library is drawn in place of the splash at once, after the start-up commands in order', async () => {
  const { home, library } = homeWithLibrary();
  makeLibraryFile(join(library, '.nubo.db'));
  const script = join(home, 'start-watch.js');
  writeFileSync(script, startWatch);
  process.env.NUBO_E2E_START_SCRIPT = script;
  let app;
  try {
    app = await startApp({ home });
  } finally {
    delete process.env.NUBO_E2E_START_SCRIPT;
  }
  try {
    await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null");
    const watch = await app.execute('return window.__startWatch');
    assert.deepEqual(watch.commands.slice(0, 5), [
      'get_audio_server_port', 'plugin:menu|new', 'load_config', 'plugin:menu|set_as_app_menu', 'init_database',
    ]);
    assert.equal(watch.firstDrawn, 'app-frame', `the splash gave way to ${JSON.stringify(watch.firstDrawn)}`);
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});
