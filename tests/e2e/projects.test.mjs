// Projects in the real window: the four-step dialog creates a project with its folder,
// the list edits and deletes it, and the dashboard shows it first.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { button, inDialog, pageDriver, sidebarItem, startInLibrary, sleep, tab, tableRow } from './page-driver.mjs';

let app;
let home;
let library;

before(async () => {
  ({ app, home, library } = await startInLibrary('nubo-e2e-projects-'));
});

after(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

const { find, click, type, gone, screenshot, pictures } = pageDriver(() => app);
const projectRow = tableRow;

async function pickOption(option) {
  await click(inDialog("//button[@role='combobox']"));
  await click(`//*[@role='option'][normalize-space()=${JSON.stringify(option)}]`);
}

// Walks the New Project wizard up to its Summary step.
async function wizardToSummary({ card, name, status, artist }) {
  await click(`//h1[normalize-space()='Projects']/../following-sibling::button[normalize-space()='New Project']`);
  await click(inDialog(`//button[.//span[normalize-space()=${JSON.stringify(card)}]]`));
  await click(inDialog(button('Next')));
  await type("//input[@id='project-name']", name);
  await pickOption(status);
  await click(inDialog(button('Next')));
  if (artist) await pickOption(artist);
  await click(inDialog(button('Next')));
  await find(inDialog("//p[normalize-space()='Review before creating:']"));
}

async function seedProject(name, projectType, status) {
  const { ok: project } = await app.bridge('create_project', { name, projectType, libraryPath: library });
  if (status !== 'planning') await app.bridge('update_project', { id: project.id, status });
}

test('create, edit, open, see on the dashboard and delete a project', async () => {
  const { ok: artist } = await app.bridge('create_artist', { name: 'Ada North' });
  assert.ok(artist?.id);
  await seedProject('Paper Boats', 'lp', 'released');
  await seedProject('Quiet Hours', 'general_audio', 'recording');
  await seedProject('Glass Garden', 'single', 'complete');
  await seedProject('Low Tide', 'ep', 'planning');
  for (const [title, priority, taskType, status] of [
    ['Book the mastering session', 'high', 'mastering', 'in_progress'],
    ['Send stems to the mixer', 'urgent', 'mixing', 'todo'],
    ['Order test pressings', 'low', 'distribution', 'complete'],
  ]) {
    const { ok: task } = await app.bridge('create_task', { title, priority, taskType });
    assert.deepEqual(await app.bridge('update_task', { id: task.id, status }), { ok: null });
  }

  // The Settings page may point the configuration elsewhere; that takes effect only at the next start.
  const moved = join(home, 'Elsewhere');
  mkdirSync(moved); // the settings accept only an existing folder
  const { ok: config } = await app.bridge('load_config', {});
  assert.deepEqual(await app.bridge('save_config', { config: { ...config, library_path: moved } }), { ok: null });

  await click(sidebarItem('Projects'));
  await find(projectRow('Paper Boats'));
  await sleep(2700); // the root's fade-in
  await screenshot('projects-light');

  await wizardToSummary({ card: 'EP', name: 'Night Drive', status: 'Mixing', artist: 'Ada North' });
  await screenshot('project-dialog-summary-light');
  await click(inDialog(button('Create Project')));
  await gone("//div[@role='dialog']");
  await find(`${projectRow('Night Drive')}//span[normalize-space()='Mixing']`);

  const folder = join(library, 'projects', 'night-drive');
  assert.deepEqual(readdirSync(folder).sort(), ['artwork', 'documents', 'exports', 'tracks']);
  assert.deepEqual(readdirSync(moved), [], 'nothing lands in the folder the configuration names now');
  const { ok: projects } = await app.bridge('get_projects', {});
  const created = projects.find((project) => project.name === 'Night Drive');
  assert.deepEqual(
    [created.type, created.status, created.primary_artist_id, created.folder_path],
    ['ep', 'mixing', artist.id, `${library}/projects/night-drive`],
  );

  // Edit its status from the list.
  await click(`${projectRow('Night Drive')}//button[@aria-label='Edit']`);
  await click(inDialog("//button[@role='tab'][normalize-space()='Details']"));
  await pickOption('Mastering');
  await click(inDialog(button('Save Changes')));
  await gone("//div[@role='dialog']");
  await find(`${projectRow('Night Drive')}//span[normalize-space()='Mastering']`);
  const { ok: edited } = await app.bridge('get_project', { id: created.id });
  assert.equal(edited.status, 'mastering');

  // Open its workspace tab, then look at the dashboard: the project comes first.
  await click(`${projectRow('Night Drive')}/td[1]`);
  await find(`${tab('Night Drive')}[@aria-selected='true']`);
  await click(sidebarItem('Dashboard'));
  const first = await app.waitFor(`const row = document.querySelector('section[aria-label="Recent Projects"] li');
    return row ? row.textContent : null;`);
  assert.equal(first, 'Night Driveep • mastering');
  const tasks = await app.execute(`return [...document.querySelectorAll('section[aria-label="Active Tasks"] li p:first-child')]
    .map((title) => title.textContent);`);
  assert.deepEqual(tasks.sort(), ['Book the mastering session', 'Send stems to the mixer']);
  await screenshot('dashboard-light');

  // The same three views in the dark theme.
  await click("//button[@aria-label='Toggle theme']");
  await click("//*[@role='menuitem'][normalize-space()='Dark']");
  await app.waitFor("return document.documentElement.classList.contains('dark')");
  await screenshot('dashboard-dark');
  await click(sidebarItem('Projects'));
  await find(projectRow('Night Drive'));
  await screenshot('projects-dark');
  await wizardToSummary({ card: 'LP / Album', name: 'Unsaved Idea', status: 'Recording' });
  await screenshot('project-dialog-summary-dark');
  await click(inDialog(button('Back')));
  await click(inDialog(button('Back')));
  await click(inDialog(button('Back')));
  await click(inDialog(button('Cancel')));
  await gone("//div[@role='dialog']");

  // Delete it after the confirmation: the folder goes, and so does its tab.
  await click(`${projectRow('Night Drive')}//button[@aria-label='Delete']`);
  const question = await app.waitFor(`const box = document.querySelector('[role=alertdialog]');
    return box ? box.querySelector('p').textContent : null;`);
  assert.equal(question, 'Are you sure you want to delete Night Drive? This cannot be undone.');
  await click(`//div[@role='alertdialog']${button('Delete')}`);
  await gone(projectRow('Night Drive'));
  await gone(tab('Night Drive'));
  await find(`${tab('Projects')}[@aria-selected='true']`);
  assert.equal(existsSync(folder), false);
  assert.equal(await app.execute("return document.body.innerText.includes('Night Drive')"), false);
  assert.ok(existsSync(join(library, 'projects', 'paper-boats')), 'the other projects keep their folders');
  const { ok: remaining } = await app.bridge('get_projects', {});
  assert.deepEqual(remaining.map((project) => project.name).sort(), ['Glass Garden', 'Low Tide', 'Paper Boats', 'Quiet Hours']);
});

test('a status picked again and so emptied is named as required, and no project is created', async () => {
  const names = async () => (await app.bridge('get_projects', {})).ok.map((project) => project.name).sort();
  const before = await names();
  await click(sidebarItem('Projects'));
  // Planning is the chosen status at first: picking it again empties the choice.
  await wizardToSummary({ card: 'Single', name: 'No Status Yet', status: 'Planning' });
  await click(inDialog(button('Create Project')));
  await find(inDialog("//*[normalize-space()='Status is required: choose one under Details.']"));
  assert.equal(await app.execute("return document.querySelector('[role=dialog]').textContent.includes('CHECK')"), false);
  await pictures('project-dialog-status-required');
  assert.deepEqual(await names(), before);
  await click(inDialog(button('Back')));
  await click(inDialog(button('Back')));
  await click(inDialog(button('Back')));
  await click(inDialog(button('Cancel')));
  await gone("//div[@role='dialog']");
});

test('the dashboard reads only the head of a long projects list, the five newest', async () => {
  const database = join(library, '.nubo.db');
  // Long notes make a list of several parts, each fetched apart.
  execFileSync('sqlite3', [database, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
    INSERT INTO projects (id, name, type, status, folder_path, notes, created_date, modified_date)
    SELECT printf('bulk-%05d', i), 'Bulk ' || i, 'lp', 'mixing', '/nowhere/bulk-' || i, printf('%.1500c', 'n'),
           '2020-01-01T00:00:00+00:00', printf('2020-01-01T%02d:%02d:%02d+00:00', i / 3600, i / 60 % 60, i % 60) FROM n;`]);
  try {
    // A project made in the page drops the dashboard's kept projects: its next visit reads them again.
    await click(sidebarItem('Projects'));
    await wizardToSummary({ card: 'Single', name: 'Fresh Start', status: 'Mixing' });
    await click(inDialog(button('Create Project')));
    await gone("//div[@role='dialog']");
    // The list has read the projects again, the new one among them.
    await find(projectRow('Fresh Start'));
    await app.execute(`window.__replyParts = [];
      const fetchNow = window.fetch;
      window.fetch = (path, ...rest) => {
        if (String(path).includes('/.reply/')) window.__replyParts.push(String(path).split('/').at(-1));
        return fetchNow(path, ...rest);
      };`);
    await click(sidebarItem('Dashboard'));
    const shown = await app.waitFor(`const names = [...document.querySelectorAll('section[aria-label="Recent Projects"] li p:first-child')]
      .map((name) => name.textContent);
      return names.length > 0 ? names : null;`);
    const parts = await app.execute('return window.__replyParts;');
    const { ok: all } = await app.bridge('get_projects', {});
    assert.ok(all.length > 3000);
    assert.equal(shown[0], 'Fresh Start');
    assert.deepEqual(shown, all.slice(0, 5).map((project) => project.name));
    // The first part, handed over with the reply, held them: nothing was fetched, and the rest
    // of the list was let go unread.
    assert.deepEqual(parts, ['release']);
  } finally {
    execFileSync('sqlite3', [database, "DELETE FROM projects WHERE id LIKE 'bulk-%'"]);
  }
});
