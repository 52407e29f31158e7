// What only the real window shows: at the default 1024 x 600 the task board and the library fit
// without sideways scrolling, the library's columns follow their content, the tab strip keeps the
// active tab in view and answers the keys, and long unbroken names stay inside their boxes.

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, test } from 'node:test';

import { button, inDialog, pageDriver, sidebarItem, sleep, startInLibrary, tab, overflowingBoxes } from './page-driver.mjs';

let app;
let home;
let library;

before(async () => {
  ({ app, home, library } = await startInLibrary('nubo-e2e-fit-'));
});

after(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

const { find, click, type, pictures: driverPictures } = pageDriver(() => app);

const keys = { enter: '\uE007', space: ' ', right: '\uE014' };
const longName = 'Nightdrivesessionsremasteredextendededition'.repeat(2);

const ok = async (cmd, args = {}) => {
  const reply = await app.bridge(cmd, args);
  assert.ok('ok' in reply, `${cmd}: ${JSON.stringify(reply)}`);
  return reply.ok;
};

const resize = (width, height) => app.command('POST', '/window/rect', { width, height });

// Pictures of what is on screen in both themes, at the default size and at 1600 x 1200.
const pictures = (name) => driverPictures(`fit-${name}`);

const overflowing = () => overflowingBoxes(app);

test('the window opens at 1024 x 600, the size the rest of this file measures', async () => {
  const rect = await app.windowRect();
  assert.equal(rect.width, 1024);
  assert.equal(rect.height, 600);
});

test('the task board shares the width at 1024 px: every column is in view, no sideways scroll', async () => {
  const project = await ok('create_project', { name: 'Board', projectType: 'single', libraryPath: library });
  for (const [title, status] of [['Record vocals', 'todo'], ['Mix', 'in_progress'], ['Check master', 'review'], ['Ship it', 'complete'], [longName, 'complete']]) {
    const task = await ok('create_task', { title, projectId: project.id });
    if (status !== 'todo') await ok('update_task', { id: task.id, status });
  }
  await click(sidebarItem('Tasks'));
  await click("//button[@aria-label='Kanban view']");
  await find("//section[@aria-label='Complete']");
  const board = await app.execute(`const board = document.querySelector('[data-testid=task-board]');
    const edge = board.getBoundingClientRect().right;
    return { scroll: board.scrollWidth, client: board.clientWidth,
      columns: [...board.querySelectorAll('section')].map((column) => {
        const box = column.getBoundingClientRect();
        return { name: column.getAttribute('aria-label'), width: Math.round(box.width), inside: box.right <= edge + 0.5 };
      }) };`);
  assert.ok(board.scroll <= board.client, `the board scrolls sideways: ${JSON.stringify(board)}`);
  assert.deepEqual(board.columns.map((column) => column.name), ['To Do', 'In Progress', 'Review', 'Complete']);
  assert.ok(board.columns.every((column) => column.inside), JSON.stringify(board.columns));
  const widths = board.columns.map((column) => column.width);
  assert.ok(Math.max(...widths) - Math.min(...widths) <= 1, `columns share equally: ${widths}`);
  assert.deepEqual(await overflowing(), []);
  await pictures('task-board');
});

test('the library fits 1024 px and gives its columns room by their content', async () => {
  const project = await ok('create_project', { name: 'Long Tracks', projectType: 'lp', libraryPath: library });
  for (const title of ['Dawn', 'Noon', 'Dusk', 'Night']) {
    await ok('create_track', {
      input: { project_id: project.id, title, album: 'A Very Long Album Name Indeed', genre: 'Progressive Electronic', year: 2024 },
    });
  }
  await click(sidebarItem('Library'));
  await find("//*[@data-testid='library-row']");
  const measure = () =>
    app.execute(`const scroller = document.querySelector('[data-testid=library-table]');
      const row = document.querySelector('[data-testid=library-row]');
      const cells = [...row.children];
      const cols = [...document.querySelectorAll('[data-testid=library-table] col')];
      const heads = [...document.querySelectorAll('[data-testid=library-table] thead th')];
      const width = (key) => Math.round(heads[cols.indexOf(document.querySelector('col[data-column="' + key + '"]'))].getBoundingClientRect().width);
      // A cell is cut when its text needs more than the cell gives.
      const cut = cells.filter((cell) => cell.scrollWidth > cell.clientWidth).map((cell) => cell.textContent);
      return { scroll: scroller.scrollWidth, client: scroller.clientWidth, cut,
        title: width('title'), album: width('album'), genre: width('genre') };`);

  const narrow = await measure();
  assert.ok(narrow.scroll <= narrow.client, `the library scrolls sideways at 1024 px: ${JSON.stringify(narrow)}`);
  assert.ok(narrow.album > narrow.title, `the long album is given more room than the short title: ${JSON.stringify(narrow)}`);
  assert.deepEqual(await overflowing(), []);

  await resize(1300, 800);
  await sleep(300);
  const wide = await measure();
  assert.deepEqual(wide.cut, [], `nothing is cut at 1300 px: ${JSON.stringify(wide)}`);
  await resize(1024, 600);
  await sleep(300);
  await pictures('library');
});

test('the tab strip keeps the active tab in view; Enter shows a focused tab, Space and the arrows move it', async () => {
  // A narrow window, so the eight page tabs cannot all fit in the strip.
  await resize(800, 600);
  await sleep(300);
  const sections = ['Projects', 'Artists', 'Contacts', 'Vendors', 'Settings'];
  for (const name of sections) await click(sidebarItem(name));
  const inView = (title) =>
    app.execute(`const strip = document.querySelector('[role=tablist]').getBoundingClientRect();
      const entry = [...document.querySelectorAll('[role=tab]')].find((element) => element.textContent.trim() === arguments[0]).getBoundingClientRect();
      return { fits: entry.left >= strip.left - 0.5 && entry.right <= strip.right + 0.5, strip: strip.width };`, [title]);
  const stripWidth = await app.execute(`const strip = document.querySelector('[role=tablist]');
    return { scroll: strip.scrollWidth, client: strip.clientWidth };`);
  assert.ok(stripWidth.scroll > stripWidth.client, `enough tabs to overflow the strip: ${JSON.stringify(stripWidth)}`);
  assert.equal((await inView('Settings')).fits, true, 'the newly opened tab is in view');
  await click(sidebarItem('Dashboard'));
  assert.equal((await inView('Dashboard')).fits, true, 'the tab shown from the sidebar is scrolled back into view');

  const titles = () => app.execute("return [...document.querySelectorAll('[role=tab]')].map((element) => element.textContent.trim())");
  const active = () => app.execute("return document.querySelector('[role=tab][aria-selected=true]').textContent.trim()");
  const projectsTab = await find(tab('Projects'));
  await app.execute('arguments[0].focus()', [{ 'element-6066-11e4-a52e-4f735466cecf': projectsTab }]);
  await app.command('POST', `/element/${projectsTab}/value`, { text: keys.enter });
  await app.waitFor("return document.querySelector('[role=tab][aria-selected=true]').textContent.trim() === 'Projects'");
  assert.equal(await active(), 'Projects');

  const before = await titles();
  await app.command('POST', `/element/${projectsTab}/value`, { text: keys.space });
  await sleep(300);
  await app.command('POST', `/element/${projectsTab}/value`, { text: keys.right });
  await sleep(300);
  await app.command('POST', `/element/${projectsTab}/value`, { text: keys.space });
  await app.waitFor(`return JSON.stringify([...document.querySelectorAll('[role=tab]')].map((element) => element.textContent.trim())) !== ${JSON.stringify(JSON.stringify(before))}`);
  const at = before.indexOf('Projects');
  const moved = [...before];
  moved.splice(at, 2, before[at + 1], 'Projects');
  assert.deepEqual(await titles(), moved);
  await resize(1024, 600);
  await pictures('tab-strip');
  while ((await titles()).length > 1) {
    await click("(//*[@role='tab']//button[starts-with(@aria-label, 'Close ')])[last()]");
  }
});

test('a long unbroken name wraps in the new-project summary, the list and the workspace; New Artist starts in Name', async () => {
  await click(button('New Project'));
  await click(inDialog("//button[starts-with(normalize-space(), 'EP')]"));
  await click(inDialog(button('Next')));
  await type("//input[@id='project-name']", longName);
  await click(inDialog(button('Next')));
  await click(inDialog(button('Next')));
  await find(inDialog("//*[normalize-space()='Review before creating:']"));
  assert.deepEqual(await overflowing(), [], 'the summary stays inside the dialog');
  const dialogFits = await app.execute(`const box = document.querySelector('[role=dialog]').getBoundingClientRect();
    return box.left >= 0 && box.right <= window.innerWidth;`);
  assert.equal(dialogFits, true);
  await pictures('project-summary');
  await click(inDialog(button('Create Project')));
  await app.waitFor("return document.querySelector('[role=dialog]') === null");

  await click(sidebarItem('Projects'));
  await click(`//table//td[normalize-space()=${JSON.stringify(longName)}]`);
  await find(`//h1[normalize-space()=${JSON.stringify(longName)}]`);
  assert.deepEqual(await overflowing(), [], 'the workspace keeps the name inside');
  await pictures('workspace-long-name');

  await click(sidebarItem('Artists'));
  await click(button('New Artist'));
  await app.waitFor("return document.activeElement?.id === 'artist-name'");
  await pictures('new-artist');
});
