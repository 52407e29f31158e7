// Tasks in the real window: one created through its dialog by clicks and keys, linked to a project,
// dragged across the board with real pointer moves, its status stored, and listed on the dashboard.

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, test } from 'node:test';

import { button, inDialog, pageDriver, pointerDrag, sidebarItem, sleep, startInLibrary, tab, tableRow } from './page-driver.mjs';

let app;
let home;
let library;

before(async () => {
  ({ app, home, library } = await startInLibrary('nubo-e2e-tasks-'));
});

after(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

const { find, click, type, gone, screenshot, pictures } = pageDriver(() => app);

const enter = '\uE007';
const optionNamed = (option) => `//*[@role='option'][normalize-space()=${JSON.stringify(option)}]`;
const card = (title) => `//li[@data-task-id][@aria-label=${JSON.stringify(title)}]`;
const cardIn = (column, title) => `//section[@aria-label=${JSON.stringify(column)}]${card(title)}`;
const ok = async (cmd, args = {}) => {
  const reply = await app.bridge(cmd, args);
  assert.ok('ok' in reply, `${cmd}: ${JSON.stringify(reply)}`);
  return reply.ok;
};

async function useTheme(name) {
  await click("//button[@aria-label='Toggle theme']");
  await click(`//*[@role='menuitem'][normalize-space()=${JSON.stringify(name)}]`);
  await app.waitFor(`return document.documentElement.classList.contains('dark') === ${name === 'Dark'}`);
}

// `ready` runs after each theme change, as the theme menu takes the pointer away.
async function bothThemes(name, ready = async () => {}) {
  await useTheme('Light');
  await ready();
  await screenshot(`${name}-light`);
  await useTheme('Dark');
  await ready();
  await screenshot(`${name}-dark`);
  await useTheme('Light');
}

// The centre of the first element the selector finds, in viewport pixels, scrolled into view first.
const centreOf = (selector) =>
  app.execute(`const element = document.querySelector(arguments[0]);
    element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const box = element.getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };`, [selector]);

// Press on the card, move in steps well past the activation distance, release over the column.
async function dragCard(taskId, column) {
  const from = await centreOf(`li[data-task-id="${taskId}"]`);
  const to = await centreOf(`section[aria-label="${column}"]`);
  await pointerDrag(app, from, to, { stepMs: 60 });
}

test('a task linked to a project, dragged across the board, stored and listed on the dashboard', async () => {
  const project = await ok('create_project', { name: 'Night Drive', projectType: 'ep', libraryPath: library });

  await click(sidebarItem('Tasks'));
  await click(button('Create your first task'));
  await type("//input[@id='task-title']", 'Mix final track');
  await click("//button[@id='task-type']");
  await type("//input[@placeholder='Search...']", `mix${enter}`);
  await find("//button[@id='task-type'][normalize-space()='Mixing']");
  await click("//button[@id='task-priority']");
  await click(optionNamed('High'));
  await click("//button[@id='task-project']");
  await click(optionNamed('Night Drive'));
  await type("//textarea[@id='task-description']", 'Lift the vocal a little.');
  await screenshot('task-dialog-light');
  // Enter in the title saves, as the primary button does.
  await type("//input[@id='task-title']", enter);
  await gone("//div[@role='dialog']");

  await find(`${tableRow('Mix final track')}/td[normalize-space()='Night Drive']`);
  const [stored] = await ok('get_tasks');
  assert.deepEqual(
    [stored.title, stored.status, stored.priority, stored.task_type, stored.project_id, stored.description],
    ['Mix final track', 'todo', 'high', 'mixing', project.id, 'Lift the vocal a little.'],
  );
  await ok('create_task', { title: 'Send masters to the plant', taskType: 'distribution', priority: 'urgent', dueDate: '2024-03-05' });
  await ok('create_task', { title: 'Order cover artwork', taskType: 'artwork', priority: 'low', projectId: project.id });

  // The list again, with the new tasks read in.
  await click(sidebarItem('Dashboard'));
  await click(sidebarItem('Tasks'));
  await find(tableRow('Send masters to the plant'));
  await sleep(2700); // the root's fade-in
  await bothThemes('task-list');

  await click("//button[@title='Kanban view']");
  await find(cardIn('To Do', 'Mix final track'));
  assert.equal(await app.execute("return localStorage.getItem('tasks_view')"), 'kanban');

  await dragCard(stored.id, 'In Progress');
  await find(cardIn('In Progress', 'Mix final track'));
  for (let tries = 0; ; tries += 1) {
    const { status } = await ok('get_task', { id: stored.id });
    if (status === 'in_progress') break;
    assert.ok(tries < 50, `the dropped status was not stored: ${status}`);
    await sleep(100);
  }
  // The pointer over a card shows its buttons.
  const hover = async () => {
    const over = await centreOf(`li[data-task-id="${stored.id}"]`);
    await app.command('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', duration: 0, origin: 'viewport', ...over }] }],
    });
    await sleep(200);
  };
  await bothThemes('task-board', hover);

  // The board is still the view after the tab is opened again.
  await click(sidebarItem('Dashboard'));
  await find("//section[@aria-label='Active Tasks']//li[.//p[normalize-space()='Mix final track']][.//p[normalize-space()='in_progress • high']]");
  await click(sidebarItem('Tasks'));
  await find(cardIn('In Progress', 'Mix final track'));

  await click(card('Mix final track'));
  await find("//h1[normalize-space()='Mix final track']");
  await find(`${tab('Mix final track')}[@aria-selected='true']`);
  await find("//*[normalize-space()='Linked to']/following-sibling::*//li[normalize-space()='Night Drive']");
  await bothThemes('task-detail');

  await useTheme('Dark');
  await click(button('Edit'));
  await find("//button[@id='task-project'][normalize-space()='Night Drive']");
  await screenshot('task-dialog-dark');
  await click(inDialog(button('Cancel')));
  await gone("//div[@role='dialog']");
});

test('a priority picked again and so emptied is named as required, and no task is stored', async () => {
  const before = (await ok('get_tasks')).length;
  await click(sidebarItem('Tasks'));
  await click(`//main//button[normalize-space()='New Task']`);
  await type("//input[@id='task-title']", 'Call the plant');
  await click("//button[@id='task-priority']");
  await click(optionNamed('Medium'));
  await find("//button[@id='task-priority'][normalize-space()='Select priority...']");
  await click(inDialog(button('Create Task')));
  await find(inDialog("//*[normalize-space()='Priority is required']"));
  // Said where the user looks: within the dialog's scrolled body, at the window's default size.
  assert.equal(await app.execute('return innerWidth'), 1024);
  const shown = await app.waitFor(`const alert = document.querySelector('[role=dialog] [role=alert]').getBoundingClientRect();
    const body = document.querySelector('[role=dialog] .overflow-y-auto').getBoundingClientRect();
    return alert.top >= body.top && alert.bottom <= body.bottom;`, { timeoutMs: 5000 }).catch(() => false);
  assert.ok(shown, 'the refusal is out of sight in the dialog');
  assert.equal(await app.execute("return document.querySelector('[role=dialog]').textContent.includes('CHECK')"), false);
  await pictures('task-dialog-priority-required');
  assert.equal((await ok('get_tasks')).length, before);
  await click(inDialog(button('Cancel')));
  await gone("//div[@role='dialog']");
});
