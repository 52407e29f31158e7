// Tabs of records that are gone in the real window: a project and an artist deleted while their
// tabs stay open (by another program on the same library) say so, offer nothing that would fail,
// and close from their own button; a task deleted from the board takes its open tab with it.

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, test } from 'node:test';

import { button, inDialog, pageDriver, sidebarItem, startInLibrary, tab, tableRow } from './page-driver.mjs';

let app;
let home;
let library;

before(async () => {
  ({ app, home, library } = await startInLibrary('nubo-e2e-deleted-'));
});

after(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

const { find, click, gone, pictures } = pageDriver(() => app);

const ok = async (cmd, args = {}) => {
  const reply = await app.bridge(cmd, args);
  assert.ok('ok' in reply, `${cmd}: ${JSON.stringify(reply)}`);
  return reply.ok;
};
const stripTitles = () => app.execute("return [...document.querySelectorAll('[role=tab]')].map((t) => t.textContent)");
const buttonsShown = () =>
  app.execute("return [...document.querySelectorAll('main button')].map((b) => b.textContent.trim()).filter(Boolean)");
const notice = (what) => `//*[@role='status'][.//p[normalize-space()='This ${what} no longer exists.']]`;

test('the tab of a project and of an artist deleted elsewhere says so, offers none of its buttons, and closes', async () => {
  const project = await ok('create_project', { name: 'Harbour Lights', projectType: 'ep', libraryPath: library });
  const artist = await ok('create_artist', { name: 'Ada North' });

  // Both opened as a user opens them, then another tab in front.
  await click(sidebarItem('Projects'));
  await click(`${tableRow('Harbour Lights')}/td[1]`);
  await find(button('Add Track'));
  await click(sidebarItem('Artists'));
  await click(`${tableRow('Ada North')}/td[2]`);
  await find("//h1[normalize-space()='Ada North']");
  await click(sidebarItem('Dashboard'));
  assert.deepEqual(await stripTitles(), ['Dashboard', 'Projects', 'Harbour Lights', 'Artists', 'Ada North']);

  // Another program on the same library deletes both.
  await ok('delete_project', { id: project.id });
  await ok('delete_artist', { id: artist.id });

  await click(tab('Harbour Lights'));
  await find(notice('project'));
  await find("//*[@role='status']//p[normalize-space()='It was deleted from the library, so there is nothing here to show or change.']");
  const offered = await buttonsShown();
  for (const name of ['Add Track', 'New Release', 'Add Image', 'Edit']) {
    assert.ok(!offered.includes(name), `the gone project still offers ${name}: ${offered}`);
  }
  assert.deepEqual(offered, ['Close Tab']);
  await pictures('deleted-record');
  await click(`${notice('project')}${button('Close Tab')}`);
  await gone(tab('Harbour Lights'));

  await click(tab('Ada North'));
  await find(notice('artist'));
  assert.deepEqual(await buttonsShown(), ['Close Tab']);
  await click(`${notice('artist')}${button('Close Tab')}`);
  await gone(tab('Ada North'));
  assert.deepEqual(await stripTitles(), ['Dashboard', 'Projects', 'Artists']);
  // The list behind it no longer has them either.
  await click(tab('Artists'));
  await find("//*[normalize-space()='No artists yet.']");
});

test('deleting a task from the board closes its open tab', async () => {
  await ok('create_task', { title: 'Call the plant', taskType: 'distribution', priority: 'high' });
  await ok('create_task', { title: 'Order sleeves', taskType: 'artwork', priority: 'low' });

  await click(sidebarItem('Tasks'));
  await click("//button[@title='Kanban view']");
  await click("//li[@data-task-id][@aria-label='Call the plant']");
  await find("//h1[normalize-space()='Call the plant']");
  await find(`${tab('Call the plant')}[@aria-selected='true']`);

  await click(tab('Tasks'));
  await click("//li[@data-task-id][@aria-label='Call the plant']//button[@aria-label='Delete']");
  await find("//*[@role='alertdialog']//*[normalize-space()='Are you sure you want to delete Call the plant? This cannot be undone.']");
  await click(`//*[@role='alertdialog']${button('Delete')}`);
  await gone("//li[@data-task-id][@aria-label='Call the plant']");
  await gone(tab('Call the plant'));
  assert.ok(!(await stripTitles()).includes('Call the plant'));
  assert.deepEqual((await ok('get_tasks')).map((task) => task.title), ['Order sleeves']);
  // The board stays the active view, with the other task on it.
  await find(`${tab('Tasks')}[@aria-selected='true']`);
  await find("//li[@data-task-id][@aria-label='Order sleeves']");
});
