import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent, { type UserEvent } from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Task } from '../api/types';
import { artist, contact, vendor } from '../testing/test-records';
import { openTabTitles, project, renderInApp } from '../testing/test-providers';
import * as host from '../testing/fake-host';
import { loadLazyCode } from '../testing/lazy-code';
import { withPointerEvents } from '../testing/pointer-events';
import { filterTasks, linkedName, noFilters, type ReferenceLists, type TaskFilters } from './task-filters';
import { TasksView, viewModeKey } from './tasks-view';
import { task } from '../testing/test-tasks';

vi.mock('../api/host', () => import('../testing/fake-host'));
loadLazyCode();
vi.setConfig({ testTimeout: 20000 });

let user: UserEvent;
let consoleError: ReturnType<typeof vi.spyOn>;

const references: ReferenceLists = {
  project: [project({ id: 'p1', name: 'Night Drive' })],
  artist: [artist({ id: 'a1', name: 'Ada North' })],
  contact: [contact({ id: 'c1', name: 'Mara Quill' })],
  vendor: [vendor({ id: 'v1', name: 'Harbour Sound' })],
};

// One task per way of linking, each title unlike the others.
const tasks: Task[] = [
  task({ id: 'both', title: 'Record vocals', task_type: 'recording', status: 'in_progress', project_id: 'p1', artist_id: 'a1' }),
  task({ id: 'lost', title: 'Master the EP', task_type: 'mastering', project_id: 'p-gone', artist_id: 'a1' }),
  task({ id: 'vendor', title: 'book the studio', task_type: 'admin', status: 'review', vendor_id: 'v1' }),
  task({ id: 'none', title: 'Order artwork', task_type: 'artwork', status: 'complete' }),
];

beforeEach(() => {
  host.resetHost();
  localStorage.clear();
  host.answer('get_tasks', tasks);
  host.answer('get_projects', references.project);
  host.answer('get_artists', references.artist);
  host.answer('get_contacts', references.contact);
  host.answer('get_vendors', references.vendor);
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  user = userEvent.setup({ delay: null });
});

afterEach(() => vi.restoreAllMocks());

describe('filters and the linked name', () => {
  test.each<{ description: string; filters: Partial<TaskFilters>; shown: string[] }>([
    { description: 'search ignores case', filters: { search: 'BOOK THE' }, shown: ['vendor'] },
    { description: 'search finds the linked name', filters: { search: 'harbour' }, shown: ['vendor'] },
    // The project comes first, so its name is the one searched; a project that is not loaded hides the artist too.
    { description: 'the project wins over the artist', filters: { search: 'night drive' }, shown: ['both'] },
    { description: 'a later link is never searched', filters: { search: 'ada north' }, shown: [] },
    { description: 'type', filters: { type: 'mastering' }, shown: ['lost'] },
    { description: 'status', filters: { status: 'complete' }, shown: ['none'] },
    { description: 'entity by any of the links', filters: { entity: 'artist:a1' }, shown: ['both', 'lost'] },
    { description: 'entity of another kind with the same id', filters: { entity: 'contact:a1' }, shown: [] },
    { description: 'all filters together', filters: { search: 'record', type: 'recording', status: 'in_progress', entity: 'project:p1' }, shown: ['both'] },
  ])('$description', ({ filters, shown }) => {
    const passed = filterTasks(tasks, { ...noFilters, ...filters }, references);
    expect(passed.map((item) => item.id)).toEqual(shown);
  });

  test.each([
    ['both', 'Night Drive'],
    ['lost', null],
    ['vendor', 'Harbour Sound'],
    ['none', null],
  ])('the linked name of %s is %s', (id, name) => {
    expect(linkedName(tasks.find((item) => item.id === id)!, references)).toBe(name);
  });
});

const row = (title: string) => within(screen.getByRole('table')).getByText(title).closest('tr') as HTMLElement;
const cells = (title: string) => [...row(title).querySelectorAll('td')].map((cell) => cell.textContent);
const shownTitles = () => [...document.querySelectorAll('tbody tr td:first-child, [data-task-id] > p:first-child')].map((cell) => cell.textContent);
const column = (label: string) => screen.getByRole('region', { name: label });

async function pick(trigger: string, option: string) {
  await user.click(screen.getByRole('combobox', { name: trigger }));
  await user.click(await screen.findByRole('option', { name: option }));
}

describe('the tasks view', () => {
  test('the table: labels, badges, the linked name or a dash, the due date or a dash', async () => {
    host.answer('get_tasks', [...tasks, task({ id: 'odd', title: 'Odd one', task_type: 'busking', status: 'waiting', priority: 'urgent' })]);
    renderInApp(<TasksView />);
    await screen.findByRole('table');
    expect(cells('Record vocals').slice(0, 6)).toEqual(['Record vocals', 'Recording', 'In Progress', 'Medium', 'Night Drive', '—']);
    expect(cells('Master the EP')[4]).toBe('—');
    expect(cells('Odd one').slice(1, 4)).toEqual(['busking', 'waiting', 'Urgent']);
  });

  test.each([
    { stored: null, table: true },
    { stored: 'list', table: true },
    { stored: 'kanban', table: false },
    { stored: 'tiles', table: false },
  ])('with "$stored" stored the view opens as a table: $table', async ({ stored, table }) => {
    if (stored) localStorage.setItem(viewModeKey, stored);
    renderInApp(<TasksView />);
    await screen.findByText('Record vocals');
    expect(screen.queryByRole('table') !== null).toBe(table);
    expect(screen.queryByTestId('task-board') !== null).toBe(!table);
  });

  test('the switch is remembered; a status chosen in the list still filters the board, and Clear empties it', async () => {
    renderInApp(<TasksView />);
    await screen.findByRole('table');
    expect(screen.queryByRole('button', { name: 'Clear' })).toBeNull();
    await pick('Status', 'Review');
    expect(shownTitles()).toEqual(['book the studio']);

    await user.click(screen.getByTitle('Kanban view'));
    expect(localStorage.getItem(viewModeKey)).toBe('kanban');
    expect(screen.queryByRole('combobox', { name: 'Status' })).toBeNull();
    expect(shownTitles()).toEqual(['book the studio']);
    // Empty columns keep their header and count.
    expect(within(column('To Do')).getByLabelText('0 tasks')).toBeTruthy();
    expect(within(column('Review')).getByLabelText('1 tasks')).toBeTruthy();

    await user.click(screen.getByRole('button', { name: 'Clear' }));
    expect(shownTitles()).toHaveLength(4);
    await user.click(screen.getByTitle('List view'));
    expect(localStorage.getItem(viewModeKey)).toBe('list');
  });

  test('"All types" empties the type filter and its placeholder shows again; no match shows the message', async () => {
    renderInApp(<TasksView />);
    await screen.findByRole('table');
    await pick('Type', 'Marketing');
    expect(screen.getByText('No tasks match the current filters.')).toBeTruthy();
    expect(screen.getByRole('combobox', { name: 'Type' }).textContent).toBe('Marketing');
    await user.click(screen.getByRole('combobox', { name: 'Type' }));
    await user.click(await screen.findByRole('option', { name: 'All types' }));
    expect(screen.getByRole('combobox', { name: 'Type' }).textContent).toBe('Type');
    expect(shownTitles()).toHaveLength(4);
  });

  test('the entity filter lists projects, artists, contacts, vendors in order; a failed list offers none of its kind', async () => {
    host.rejectWith('get_contacts', 'Database not initialized');
    renderInApp(<TasksView />);
    await screen.findByRole('table');
    await waitFor(() => expect(host.callsOf('get_vendors')).toHaveLength(1));
    await user.click(screen.getByRole('combobox', { name: 'Project / Artist' }));
    const options = await screen.findAllByRole('option');
    expect(options.map((option) => option.textContent)).toEqual(['All', 'Night Drive', 'Ada North', 'Harbour Sound']);
    await user.click(options[2]!);
    expect(shownTitles()).toEqual(['Record vocals', 'Master the EP']);
  });

  test('a row opens the task in a tab; its edit button only opens the dialog', async () => {
    renderInApp(<TasksView />);
    await user.click(await screen.findByText('Order artwork'));
    expect(openTabTitles()).toContain('Order artwork');
    await user.click(within(row('Record vocals')).getByRole('button', { name: 'Edit' }));
    expect(within(await screen.findByRole('dialog')).getByRole('heading', { name: 'Edit Task' })).toBeTruthy();
    expect(openTabTitles()).not.toContain('Record vocals');
  });

  test('a failed load shows "No tasks yet." and the way to the first task', async () => {
    host.rejectWith('get_tasks', 'Database not initialized');
    renderInApp(<TasksView />);
    expect(await screen.findByText('No tasks yet.')).toBeTruthy();
    expect(consoleError).toHaveBeenCalledWith('Failed to load tasks:', 'Database not initialized');
    await user.click(screen.getByRole('button', { name: 'Create your first task' }));
    expect(within(await screen.findByRole('dialog')).getByRole('heading', { name: 'New Task' })).toBeTruthy();
  });

  test('deleting asks first, names the task, reloads and closes its tab; a failed delete keeps both', async () => {
    let stored = tasks;
    host.answerWith('get_tasks', () => stored);
    host.rejectWith('delete_task', 'locked');
    renderInApp(<TasksView />);
    const remove = async () => {
      await user.click(within(row('Order artwork')).getByRole('button', { name: 'Delete' }));
      const alert = screen.getByRole('alertdialog');
      expect(alert.textContent).toContain('Are you sure you want to delete Order artwork? This cannot be undone.');
      await user.click(within(alert).getByRole('button', { name: 'Delete' }));
    };
    await screen.findByRole('table');
    await user.click(within(row('Order artwork')).getByText('Order artwork'));
    await user.click(within(row('Record vocals')).getByText('Record vocals'));
    expect(openTabTitles()).toEqual(['Dashboard', 'Order artwork', 'Record vocals']);
    await remove();
    await waitFor(() => expect(host.callsOf('delete_task')).toHaveLength(1));
    expect(row('Order artwork')).toBeTruthy();
    expect(openTabTitles()).toEqual(['Dashboard', 'Order artwork', 'Record vocals']);

    host.answerWith('delete_task', () => {
      stored = tasks.filter((item) => item.id !== 'none');
      return null;
    });
    await remove();
    await waitFor(() => expect(within(screen.getByRole('table')).queryByText('Order artwork')).toBeNull());
    expect(host.callsOf('delete_task').map((call) => call.args)).toEqual([{ id: 'none' }, { id: 'none' }]);
    expect(openTabTitles()).toEqual(['Dashboard', 'Record vocals']);
  });
});

describe('dragging on the board', () => {
  const columnWidth = 250;
  const cardHeight = 80;

  withPointerEvents();
  // jsdom lays nothing out: columns stand side by side and cards stack inside them.
  beforeEach(() => {
    localStorage.setItem(viewModeKey, 'kanban');
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function box(this: HTMLElement): DOMRect {
      // The card that follows the pointer starts where the dragged card stands.
      const overlay = this.getAttribute('data-task-overlay');
      if (overlay) return box.call(document.querySelector(`[data-task-id=${overlay}]`) as HTMLElement);
      const section = this.closest('section[data-status]');
      if (!section) return new DOMRect(0, 0, 0, 0);
      const left = [...section.parentElement!.children].indexOf(section) * columnWidth;
      const card = this.closest('[data-task-id]');
      if (!card) return new DOMRect(left, 0, columnWidth - 10, 600);
      return new DOMRect(left, 40 + [...card.parentElement!.children].indexOf(card) * cardHeight, columnWidth - 10, cardHeight - 10);
    });
  });

  const cardOf = (title: string) => screen.getByRole('button', { name: title });
  const columnOf = (title: string) => cardOf(title).closest('section')!.getAttribute('aria-label');

  // Presses on the card, moves by the given steps and ends with a release or the Escape key.
  async function drag(title: string, steps: [number, number][], end: 'release' | 'escape' = 'release') {
    const box = cardOf(title).getBoundingClientRect();
    const start = { x: box.left + 20, y: box.top + 20 };
    fireEvent.pointerDown(cardOf(title), { isPrimary: true, button: 0, clientX: start.x, clientY: start.y });
    let at = start;
    for (const [dx, dy] of steps) {
      at = { x: start.x + dx, y: start.y + dy };
      await act(async () => {
        fireEvent.pointerMove(document, { isPrimary: true, clientX: at.x, clientY: at.y });
      });
    }
    await act(async () => {
      if (end === 'escape') fireEvent.keyDown(document, { key: 'Escape', code: 'Escape' });
      else fireEvent.pointerUp(document, { isPrimary: true, clientX: at.x, clientY: at.y });
    });
  }

  test('a card moves with the pointer into the nearest column and its status is sent alone', async () => {
    host.answer('update_task', null);
    renderInApp(<TasksView />);
    await screen.findByTestId('task-board');
    await drag('Order artwork', [[-10, 0], [-400, 200], [-500, 250]]);
    await waitFor(() => expect(host.callsOf('update_task')).toHaveLength(1));
    expect(host.callsOf('update_task')[0]!.args).toStrictEqual({ id: 'none', status: 'in_progress' });
    expect(columnOf('Order artwork')).toBe('In Progress');
    expect(openTabTitles()).not.toContain('Order artwork');
  });

  test('a card over another card takes that card\'s column', async () => {
    host.answer('update_task', null);
    renderInApp(<TasksView />);
    await screen.findByTestId('task-board');
    // From Complete (x 750) to over "book the studio", the only card in Review (x 500).
    await drag('Order artwork', [[-20, 0], [-250, 0]]);
    await waitFor(() => expect(host.callsOf('update_task').map((call) => call.args)).toEqual([{ id: 'none', status: 'review' }]));
  });

  test('a card let go in its own column still sends its status', async () => {
    host.answer('update_task', null);
    renderInApp(<TasksView />);
    await screen.findByTestId('task-board');
    await drag('Order artwork', [[0, 12], [0, 30]]);
    await waitFor(() => expect(host.callsOf('update_task').map((call) => call.args)).toEqual([{ id: 'none', status: 'complete' }]));
  });

  test('Escape puts the card back where it began and sends nothing', async () => {
    renderInApp(<TasksView />);
    await screen.findByTestId('task-board');
    await drag('Order artwork', [[-20, 0], [-700, 0]], 'escape');
    expect(columnOf('Order artwork')).toBe('Complete');
    expect(host.callsOf('update_task')).toEqual([]);
  });

  test('a refused update reloads, which returns the card to its stored column', async () => {
    host.rejectWith('update_task', 'CHECK constraint failed');
    renderInApp(<TasksView />);
    await screen.findByTestId('task-board');
    await drag('Order artwork', [[-20, 0], [-700, 0]]);
    await waitFor(() => expect(host.callsOf('get_tasks')).toHaveLength(2));
    await waitFor(() => expect(columnOf('Order artwork')).toBe('Complete'));
  });

  test('a short press is a click: it opens the task and sends nothing', async () => {
    renderInApp(<TasksView />);
    await screen.findByTestId('task-board');
    await drag('Order artwork', [[3, 3]]);
    await user.click(cardOf('Order artwork'));
    expect(openTabTitles()).toContain('Order artwork');
    expect(host.callsOf('update_task')).toEqual([]);
  });
});
