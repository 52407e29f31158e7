// At the default 1024 x 600, with one record of a 100-character unbroken name among ordinary
// ones, every list and the task board keep their ordinary words, badges, dates and addresses
// whole: only a word wider than its own box may wrap. What a view cuts with an ellipsis shows
// whole on hover.

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, test } from 'node:test';

import { lowContrastScript, pageDriver, sidebarItem, sleep, startInLibrary, overflowingBoxes } from './page-driver.mjs';

let app;
let home;
let library;

const longName = 'Nightdrivesessionsremasteredextendededitionwithbonusmaterialfromthevaultandliverecordingsofthetourxx';
assert.equal(longName.length, 100);

before(async () => {
  ({ app, home, library } = await startInLibrary('nubo-e2e-legible-'));
  await fill();
  // The records were made behind the page's back: a new page reads them all,
  // as the dashboard keeps the list it read at start.
  await app.reload();
});

after(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

const { find, click, pictures, screenshot } = pageDriver(() => app);

const ok = async (cmd, args = {}) => {
  const reply = await app.bridge(cmd, args);
  assert.ok('ok' in reply, `${cmd}: ${JSON.stringify(reply)}`);
  return reply.ok;
};

// Ordinary records of every kind, and one of each with the long name.
async function fill() {
  const projects = [];
  for (const [name, projectType, status] of [
    ['Winter Songs', 'lp', 'mastering'],
    ['Harbour Lights', 'general_audio', 'complete'],
    ['First Light', 'ep', 'recording'],
    [longName, 'lp', 'planning'],
  ]) {
    const project = await ok('create_project', { name, projectType, libraryPath: library });
    await ok('update_project', { id: project.id, status });
    projects.push(project);
  }
  for (const [title, taskType, priority, status] of [
    ['Send press kit', 'marketing', 'low', 'todo'],
    ['Order sleeves', 'artwork', 'medium', 'in_progress'],
    ['Check the master', 'mastering', 'high', 'review'],
    ['Task distribution', 'distribution', 'urgent', 'complete'],
    ['Distribution worldwide', 'distribution', 'high', 'complete'],
    [longName, 'production', 'medium', 'complete'],
  ]) {
    const task = await ok('create_task', { title, taskType, priority, dueDate: '2026-12-18', projectId: projects[0].id });
    if (status !== 'todo') await ok('update_task', { id: task.id, status });
  }
  for (const [name, contactType, email, phone] of [
    ['Maria Delgado', 'person', 'maria.delgado@deep.example.com', '+1 555 0100'],
    ['Northern Pressing', 'company', 'orders@northern-pressing.example.org', '+44 20 7946 0000'],
    [longName, 'person', 'someone@example.com', '555 0199'],
  ]) {
    await ok('create_contact', { name, contactType, email, phone });
  }
  for (const [name, active] of [['Ana Lumen', true], ['The Quiet Hours', false], [longName, false]]) {
    const artist = await ok('create_artist', { name, genres: 'Ambient, Electronic', city: 'Lisbon', country: 'Portugal', label: 'Harbour Records' });
    if (!active) await ok('update_artist', { id: artist.id, active: false });
  }
  for (const [name, vendorType, website] of [
    ['Deep Example Mastering', 'mastering_studio', 'https://deep.example.com'],
    ['Press & Sleeve', 'pressing_plant', 'https://www.pressandsleeve.example.net'],
    [longName, 'distributor', 'https://distribution.example.org'],
  ]) {
    await ok('create_vendor', { name, vendorType, website, services: 'Vinyl, CD, Mastering' });
  }
  for (const [title, key, project] of [
    ['Dawn', 'F#m', projects[0]],
    ['Harbour at Noon', 'C', projects[1]],
    ['Dusk', 'Bbm', projects[2]],
    [longName, 'A', projects[3]],
  ]) {
    await ok('create_track', {
      input: { project_id: project.id, title, artist: 'Ana Lumen', album: 'Winter Songs', genre: 'Ambient', year: 2024, bpm: 120, key },
    });
  }
}

// Each whitespace-separated word of the text under `selector` that is drawn on more than one
// line, other than the long name: the only word here wider than any cell may give it.
const cutWords = (selector) =>
  app.execute(`const found = [];
    for (const root of document.querySelectorAll(arguments[0])) {
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const words = /\\S+/g;
        for (let match = words.exec(node.data); match; match = words.exec(node.data)) {
          if (match[0] === arguments[1]) continue;
          const range = document.createRange();
          range.setStart(node, match.index);
          range.setEnd(node, match.index + match[0].length);
          const lines = new Set([...range.getClientRects()].filter((rect) => rect.width > 0).map((rect) => Math.round(rect.top)));
          if (lines.size > 1) found.push({ word: match[0], lines: lines.size });
        }
      }
    }
    return found;`, [selector, longName]);

const overflowing = () => overflowingBoxes(app);

// The long name is drawn on more than one line and stays inside its cell.
const longNameWraps = (selector) =>
  app.execute(`const cell = [...document.querySelectorAll(arguments[0])]
      .find((element) => element.textContent.trim() === arguments[1] && element.getClientRects().length > 0);
    if (!cell) return 'not found';
    const box = cell.getBoundingClientRect();
    const range = document.createRange();
    range.selectNodeContents(cell);
    const text = range.getBoundingClientRect();
    return { lines: new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size,
      inside: text.left >= box.left - 0.5 && text.right <= box.right + 0.5 };`, [selector, longName]);

const lists = [
  { section: 'Projects', words: ['LP/Album', 'Mastering', 'General', 'Planning'] },
  { section: 'Tasks', words: ['Distribution', 'Urgent', 'In', 'Progress', 'Complete'] },
  { section: 'Contacts', words: ['Person', 'Company', 'Phone', 'maria.delgado@deep.example.com'] },
  { section: 'Artists', words: ['Active', 'Inactive', 'Electronic', 'Portugal'] },
  { section: 'Vendors', words: ['Distributor', 'https://deep.example.com', 'Mastering'] },
];

test('every list keeps its words, badges, dates and addresses whole at 1024 px beside a 100-character name', async () => {
  assert.equal((await app.windowRect()).width, 1024);
  for (const { section, words } of lists) {
    await click(sidebarItem(section));
    if (section === 'Tasks') await click("//button[@aria-label='List view']");
    // Views visited before stay in the page, hidden.
    await app.waitFor(`return [...document.querySelectorAll('table td')]
      .some((cell) => cell.textContent.trim() === ${JSON.stringify(longName)} && cell.getClientRects().length > 0)`);
    const shown = await app.execute("return [...document.querySelectorAll('table')].find((table) => table.getClientRects().length > 0).textContent");
    for (const word of words) assert.ok(shown.includes(word), `${section} shows ${word}: ${shown}`);
    assert.deepEqual(await cutWords('table th, table td'), [], `${section}: no ordinary word is cut`);
    const long = await longNameWraps('table td');
    assert.ok(long.lines > 1 && long.inside, `${section}: the long name wraps inside its cell: ${JSON.stringify(long)}`);
    assert.deepEqual(await overflowing(), [], `${section}: nothing scrolls sideways`);
    await pictures(`legible-${section.toLowerCase()}`);
  }
});

test("the board's cards keep their words whole at 1024 px beside a 100-character title", async () => {
  await click(sidebarItem('Tasks'));
  await click("//button[@aria-label='Kanban view']");
  await find("//section[@aria-label='Complete']");
  assert.deepEqual(await cutWords('[data-task-id], [data-testid=task-board] header'), []);
  const long = await longNameWraps('[data-task-id] p');
  assert.ok(long.lines > 1 && long.inside, `the long title wraps inside its card: ${JSON.stringify(long)}`);
  assert.deepEqual(await overflowing(), []);
  await pictures('legible-board');

  // Hovered, the card's buttons lie over the title's end on the card's own fill.
  const card = await find("//li[@data-task-id][@aria-label='Check the master']");
  await app.command('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [{ type: 'pointerMove', duration: 0, origin: { 'element-6066-11e4-a52e-4f735466cecf': card }, x: 0, y: 0 }] }] });
  await app.waitFor(`const buttons = document.querySelector('[data-task-id][aria-label="Check the master"] button[aria-label=Edit]').parentElement;
    return getComputedStyle(buttons).opacity === '1';`);
  const hovered = await app.execute(`const card = document.querySelector('[data-task-id][aria-label="Check the master"]');
    return { fill: getComputedStyle(card.querySelector('button[aria-label=Edit]').parentElement).backgroundColor, card: getComputedStyle(card).backgroundColor };`);
  assert.equal(hovered.fill, hovered.card);
  await screenshot('legible-board-hovered');
  await app.command('DELETE', '/actions');
});

// Each cell and header of the library as drawn: whether its text needs more room than it has,
// what its hover shows, and whether a header's content runs past its own edge.
const libraryCells = () =>
  app.execute(`const cut = (element) => element.scrollWidth > element.clientWidth + 0.5;
    const cells = [...document.querySelectorAll('[data-testid=library-row] td')].map((cell) => ({
      text: cell.textContent.trim(), cut: cut(cell) || [...cell.querySelectorAll('*')].some(cut),
      title: cell.getAttribute('title') ?? cell.querySelector('[title]')?.getAttribute('title') ?? null }));
    const heads = [...document.querySelectorAll('[data-testid=library-table] thead th')].filter((head) => head.textContent.trim());
    const headers = heads.map((head) => {
      const box = head.getBoundingClientRect();
      const content = head.firstElementChild.getBoundingClientRect();
      const label = head.querySelector('[title]')?.getAttribute('title') ?? null;
      return { text: head.textContent.trim(), label, cut: [...head.querySelectorAll('*')].some(cut),
        inside: content.left >= box.left - 0.5 && content.right <= box.right + 0.5 };
    });
    return { cells, headers };`);

test('the library at 1024 px keeps short values and headers whole and shows a cut value whole on hover', async () => {
  await click(sidebarItem('Library'));
  await find("//*[@data-testid='library-row']//td[normalize-space()='F#m']");
  await pictures('legible-library');
  for (const [width, height] of [[1024, 600], [1600, 1200]]) {
    await app.command('POST', '/window/rect', { width, height });
    await app.waitFor(`return window.innerWidth === ${width}`);
    // The columns follow the window a frame after it changed: wait a while for short values to be whole.
    let drawn = await libraryCells();
    for (const end = Date.now() + 5000; Date.now() < end && drawn.cells.some((cell) => cell.cut && cell.text.length <= 12); ) {
      await sleep(100);
      drawn = await libraryCells();
    }
    const { cells, headers } = drawn;
    const short = cells.filter((cell) => cell.text.length > 0 && cell.text.length <= 12);
    assert.ok(short.some((cell) => cell.text === 'F#m') && short.some((cell) => cell.text === 'Winter Songs'));
    assert.deepEqual(short.filter((cell) => cell.cut), [], `${width} px: short values are whole`);
    assert.deepEqual(cells.filter((cell) => cell.cut && cell.title !== cell.text), [], `${width} px: a cut value shows whole on hover`);
    assert.ok(cells.some((cell) => cell.text === longName && cell.cut && cell.title === longName), `${width} px: the long title is cut and shown on hover`);
    assert.deepEqual(headers.filter((head) => !head.inside), [], `${width} px: no header runs into its neighbour`);
    assert.deepEqual(headers.filter((head) => head.cut && !head.label), [], `${width} px: a cut header names itself on hover`);
  }
  await app.command('POST', '/window/rect', { width: 1024, height: 600 });
  await app.waitFor('return window.innerWidth === 1024');
});

test('the dashboard cuts a long name to one line and shows it whole on hover', async () => {
  await click(sidebarItem('Dashboard'));
  const line = `//section[@aria-label='Recent Projects']//p[normalize-space()=${JSON.stringify(longName)}]`;
  await find(line);
  const shown = await app.execute(`const line = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
    return { cut: line.scrollWidth > line.clientWidth, title: line.getAttribute('title') };`, [line]);
  assert.deepEqual(shown, { cut: true, title: longName });
  await pictures('legible-dashboard');
});

// The contrast of two CSS colours, the first laid over the second.
function contrast(top, below) {
  const parse = (text) => (/rgba?\(([\d.]+)[, ]+([\d.]+)[, ]+([\d.]+)(?:[,/ ]+([\d.]+))?\)/.exec(text) ?? []).slice(1).map((v, i) => (v === undefined && i === 3 ? 1 : Number(v)));
  const [t, b] = [parse(top), parse(below)];
  const mixed = [0, 1, 2].map((i) => t[i] * t[3] + b[i] * (1 - t[3]));
  const luminance = (c) => {
    const [r, g, bl] = c.map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [light, dark] = [luminance(mixed), luminance(b.slice(0, 3))].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

test("a ticked box shows its tick in both themes: the track dialog's Explicit content", async () => {
  await click(sidebarItem('Projects'));
  await click("//table//td[normalize-space()='Winter Songs']");
  await click("//li[@data-track-id][.//p[normalize-space()='Dawn']]//button[@title='Edit track']");
  await click("//div[@role='dialog']//label[normalize-space()='Explicit content']//button[@role='checkbox']");
  await find("//div[@role='dialog']//button[@role='checkbox'][@data-state='checked']");
  for (const theme of ['light', 'dark']) {
    await app.execute('document.documentElement.classList.toggle("dark", arguments[0]); return true;', [theme === 'dark']);
    await app.waitFor(`return !document.getAnimations().some((animation) => animation instanceof CSSTransition && animation.playState === 'running')`);
    const { box, tick, dialog } = await app.execute(`const box = document.querySelector('[role=dialog] button[role=checkbox][data-state=checked]');
      return { box: getComputedStyle(box).backgroundColor, tick: getComputedStyle(box.querySelector('svg')).color,
        dialog: getComputedStyle(document.querySelector('[role=dialog]')).backgroundColor };`);
    const filled = contrast(box, dialog);
    assert.ok(filled >= 3, `${theme}: the ticked box stands out from the dialog (${box} on ${dialog}: ${filled.toFixed(2)})`);
    const shown = contrast(tick, box);
    assert.ok(shown >= 3, `${theme}: the tick stands out from its box (${tick} on ${box}: ${shown.toFixed(2)})`);
  }
  await app.execute('document.documentElement.classList.remove("dark"); return true;');
  await pictures('legible-explicit-box');
  await click("//div[@role='dialog']//button[normalize-space()='Cancel']");
});

test("a long name stays inside each record's detail and the delete question", async () => {
  for (const section of ['Projects', 'Artists', 'Contacts', 'Vendors', 'Tasks']) {
    await click(sidebarItem(section));
    if (section === 'Tasks') await click("//button[@aria-label='List view']");
    const row = `//table//tr[td[normalize-space()=${JSON.stringify(longName)}]]`;
    await app.waitFor(`return [...document.querySelectorAll('table td')]
      .some((cell) => cell.textContent.trim() === ${JSON.stringify(longName)} && cell.getClientRects().length > 0)`);
    await click(`${row}//button[@aria-label='Delete']`);
    await find("//*[@role='alertdialog']");
    assert.deepEqual(await overflowing(), [], `${section}: the delete question keeps the name inside`);
    const fits = await app.execute(`const box = document.querySelector('[role=alertdialog]').getBoundingClientRect();
      return box.left >= 0 && box.right <= innerWidth;`);
    assert.equal(fits, true, `${section}: the delete question fits the window`);
    await click("//*[@role='alertdialog']//button[normalize-space()='Cancel']");
    await app.waitFor("return document.querySelector('[role=alertdialog]') === null");
    await click(`${row}/td[1]`);
    await app.waitFor(`return [...document.querySelectorAll('h1')].some((heading) => heading.textContent.includes(${JSON.stringify(longName)}) && heading.getClientRects().length > 0)`);
    assert.deepEqual(await overflowing(), [], `${section}: the detail keeps the name inside`);
    await pictures(`legible-${section.toLowerCase()}-detail`);
  }
});

// Last: the scheme stays on for the rest of the page's life.
test('the settings page under a warm colour scheme keeps its help lines at 4.5:1', async () => {
  const scheme = {
    id: 'warm',
    name: 'Warm Paper',
    seeds: {
      light: { primary: '25 70% 35%', background: '35 70% 92%', secondary: '35 40% 96%', destructive: '0 84.2% 60.2%' },
      dark: { primary: '35 80% 70%', background: '25 30% 8%', secondary: '25 25% 18%', destructive: '0 62.8% 30.6%' },
    },
  };
  await ok('set_app_setting', { key: 'color_schemes', value: JSON.stringify([scheme]) });
  await ok('set_app_setting', { key: 'active_color_scheme', value: 'warm' });
  // The scheme is read at the page's start.
  await app.reload();
  await click(sidebarItem('Settings'));
  await app.waitFor("return document.documentElement.style.getPropertyValue('--background').trim() === '35 70% 92%'");
  // The start's fade is over.
  await app.waitFor(`let opacity = 1;
    for (let at = document.querySelector('[data-testid=app-frame]'); at; at = at.parentElement) opacity *= Number(getComputedStyle(at).opacity);
    return opacity === 1;`);
  const low = await app.execute(lowContrastScript);
  assert.deepEqual(low, [], 'text under 4.5:1 on the warm page');
  await pictures('legible-warm-settings');
});
