import { cleanup, screen, waitFor, within } from '@testing-library/react';
import userEvent, { type UserEvent } from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Task } from '../api/types';
import { artist, contact, vendor } from '../testing/test-records';
import { project, renderInApp } from '../testing/test-providers';
import * as host from '../testing/fake-host';
import { loadLazyCode } from '../testing/lazy-code';
import { TaskDetailView } from './task-detail';
import { TaskDialog } from './task-dialog';
import { task } from '../testing/test-tasks';

vi.mock('../api/host', () => import('../testing/fake-host'));
loadLazyCode();
vi.setConfig({ testTimeout: 20000 });

let user: UserEvent;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host.resetHost();
  host.answer('get_projects', [project({ id: 'p1', name: 'Night Drive' })]);
  host.answer('get_artists', [artist({ id: 'a1', name: 'Ada North' })]);
  host.answer('get_contacts', [contact({ id: 'c1', name: 'Mara Quill' })]);
  host.answer('get_vendors', [vendor({ id: 'v1', name: 'Harbour Sound' })]);
  // Stored as the back end stores a new task.
  host.answerWith('create_task', (args) =>
    task({
      id: 't-new',
      title: String(args.title),
      description: (args.description as string) ?? null,
      status: 'todo',
      priority: (args.priority as string) ?? 'medium',
      task_type: (args.taskType as string) ?? 'other',
      due_date: (args.dueDate as string) ?? null,
      project_id: (args.projectId as string) ?? null,
      artist_id: (args.artistId as string) ?? null,
      contact_id: (args.contactId as string) ?? null,
      vendor_id: (args.vendorId as string) ?? null,
    }),
  );
  host.answer('update_task', null);
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  user = userEvent.setup({ delay: null });
});

afterEach(() => vi.restoreAllMocks());

function open(record: Task | null = null) {
  const onClose = vi.fn();
  renderInApp(<TaskDialog open task={record} onClose={onClose} />);
  return onClose;
}

const dialog = () => screen.getByRole('dialog');
const button = (name: string | RegExp) => within(dialog()).getByRole('button', { name });
const trigger = (label: string) => within(dialog()).getByRole('combobox', { name: label });
const saves = () => host.calls.filter((call) => call.cmd === 'create_task' || call.cmd === 'update_task').map((call) => [call.cmd, call.args]);

async function typeTitle(text: string) {
  const title = within(dialog()).getByLabelText('Title *');
  await user.clear(title);
  if (text) await user.type(title, text);
}
async function pick(label: string, option: string) {
  await user.click(trigger(label));
  await user.click(await screen.findByRole('option', { name: option }));
}

const linked = task({
  id: 't1',
  title: 'Mix final track',
  description: 'Use the new vocal take',
  status: 'review',
  priority: 'high',
  task_type: 'mixing',
  due_date: '2024-03-05',
  project_id: 'p1',
  project_name: 'Night Drive',
});

describe('the argument objects', () => {
  test.each<{ description: string; record?: Task; fill: () => Promise<void>; calls: unknown[] }>([
    {
      description: 'a new task with only a title sends title, priority and type, and no status update',
      fill: () => typeTitle('Mix final track'),
      calls: [['create_task', { title: 'Mix final track', priority: 'medium', taskType: 'other' }]],
    },
    {
      description: 'a new task in progress, linked to a project and an artist: the status follows in its own update',
      fill: async () => {
        await typeTitle(' Book studio ');
        await pick('Status', 'In Progress');
        await pick('Type', 'Recording');
        await pick('Project', 'Night Drive');
        await pick('Artist', 'Ada North');
        await user.type(within(dialog()).getByLabelText('Description'), 'Two days');
      },
      calls: [
        [
          'create_task',
          { title: ' Book studio ', description: 'Two days', priority: 'medium', taskType: 'recording', projectId: 'p1', artistId: 'a1' },
        ],
        ['update_task', { id: 't-new', status: 'in_progress' }],
      ],
    },
    {
      description: 'an edit choosing "None" for the project sends every link as the empty text, and no assignee',
      record: linked,
      fill: () => pick('Project', 'None'),
      calls: [
        [
          'update_task',
          {
            id: 't1',
            title: 'Mix final track',
            description: 'Use the new vocal take',
            status: 'review',
            priority: 'high',
            taskType: 'mixing',
            dueDate: '2024-03-05',
            projectId: '',
            artistId: '',
            contactId: '',
            vendorId: '',
          },
        ],
      ],
    },
    {
      description: 'an edit after "Clear Date" and an emptied description sends both empty, so both are stored cleared',
      record: linked,
      fill: async () => {
        await user.click(button('Clear Date'));
        await user.clear(within(dialog()).getByLabelText('Description'));
        await pick('Vendor', 'Harbour Sound');
      },
      calls: [
        [
          'update_task',
          {
            id: 't1',
            title: 'Mix final track',
            description: '',
            status: 'review',
            priority: 'high',
            taskType: 'mixing',
            dueDate: '',
            projectId: 'p1',
            artistId: '',
            contactId: '',
            vendorId: 'v1',
          },
        ],
      ],
    },
  ])('$description', async ({ record, fill, calls }) => {
    const onClose = open(record ?? null);
    await fill();
    await user.click(button(record ? 'Save Changes' : 'Create Task'));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(saves()).toStrictEqual(calls);
  });

  test('an edit fills the form from the task', async () => {
    open(linked);
    expect((within(dialog()).getByLabelText('Title *') as HTMLInputElement).value).toBe('Mix final track');
    expect(['Type', 'Status', 'Priority'].map((label) => trigger(label).textContent)).toEqual(['Mixing', 'Review', 'High']);
    await waitFor(() => expect(trigger('Project').textContent).toBe('Night Drive'));
    expect(trigger('Artist').textContent).toBe('None');
    expect(within(dialog()).getByText('March 5th, 2024')).toBeTruthy();
  });

  test('a title of spaces is refused, by the button and by Enter, and nothing is sent', async () => {
    const onClose = open();
    await typeTitle('   ');
    await user.click(button('Create Task'));
    expect(within(dialog()).getByText('Title is required')).toBeTruthy();
    await user.type(within(dialog()).getByLabelText('Title *'), '{Enter}');
    expect(saves()).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
  });

  // The back end would refuse an empty choice in its own words (and a new task's status only after creating it).
  test.each([
    { label: 'Type', option: 'Mixing', placeholder: 'Select type...', refusal: 'Type is required' },
    { label: 'Status', option: 'In Progress', placeholder: 'Select status...', refusal: 'Status is required' },
    { label: 'Priority', option: 'High', placeholder: 'Select priority...', refusal: 'Priority is required' },
  ])('$label picked again is emptied, and saving says it is required and sends nothing', async ({ label, option, placeholder, refusal }) => {
    for (const record of [linked, null]) {
      const onClose = open(record);
      if (!record) await typeTitle('Book studio');
      // A new task starts from the defaults; the linked task from its own choices.
      if (trigger(label).textContent !== option) await pick(label, option);
      await pick(label, option);
      expect(trigger(label).textContent).toBe(placeholder);
      await user.click(button(record ? 'Save Changes' : 'Create Task'));
      expect(within(dialog()).getByText(refusal)).toBeTruthy();
      expect(saves()).toEqual([]);
      expect(onClose).not.toHaveBeenCalled();
      cleanup();
    }
  });

  test('Cancel sends nothing and closes unsaved', async () => {
    const onClose = open(linked);
    await typeTitle('Changed');
    await user.click(button('Cancel'));
    expect(onClose).toHaveBeenCalledWith(false);
    expect(saves()).toEqual([]);
  });
});

describe('a half-done create', () => {
  async function createHalfway() {
    host.rejectWith('update_task', 'database is locked');
    const onClose = open();
    await typeTitle('Book studio');
    await pick('Status', 'Review');
    await user.click(button('Create Task'));
    expect(
      await within(dialog()).findByText(
        'Task "Book studio" was created, but its status was not set to Review: database is locked. ' +
          'Press Save Changes to set it again, or Cancel to keep it as To Do.',
      ),
    ).toBeTruthy();
    expect(consoleError).toHaveBeenCalledWith('database is locked');
    return onClose;
  }

  test('the created task is edited from then on; a retry sends only the status update', async () => {
    const onClose = await createHalfway();
    expect(within(dialog()).getByRole('heading', { name: 'Edit Task' })).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();

    host.answer('update_task', null);
    await user.click(button('Save Changes'));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(saves()).toStrictEqual([
      ['create_task', { title: 'Book studio', priority: 'medium', taskType: 'other' }],
      ['update_task', { id: 't-new', status: 'review' }],
      ['update_task', { id: 't-new', status: 'review' }],
    ]);
  });

  test('fields changed after the failure go with the status into one update of the created task', async () => {
    const onClose = await createHalfway();
    host.answer('update_task', null);
    await typeTitle('Book big studio');
    await pick('Priority', 'Urgent');
    await user.click(button('Save Changes'));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(host.callsOf('create_task')).toHaveLength(1);
    expect(host.callsOf('update_task').at(-1)!.args).toStrictEqual({
      id: 't-new',
      title: 'Book big studio',
      status: 'review',
      priority: 'urgent',
    });
  });

  test('cancelling after a half-done create still tells the opener to reload', async () => {
    const onClose = await createHalfway();
    await user.click(button('Cancel'));
    expect(onClose).toHaveBeenCalledWith(true);
  });
});

describe('the task detail', () => {
  test('shows the stored task, its links, description and times; no Completed line while unset', async () => {
    host.answer('get_task', { ...linked, artist_id: 'a1', artist_name: 'Ada North', description: 'Line one\nLine two' });
    renderInApp(<TaskDetailView data={task({ title: 'Tab copy' })} />);
    expect(screen.getByRole('heading', { name: 'Tab copy' })).toBeTruthy();
    expect(screen.queryByText('Linked to')).toBeNull();
    expect(await screen.findByRole('heading', { name: 'Mix final track' })).toBeTruthy();
    expect(screen.getByText('Mixing')).toBeTruthy();
    expect(screen.getByTitle('Click to change status').textContent).toBe('Review');
    expect(screen.getByText('High')).toBeTruthy();
    expect([...screen.getByText('Linked to').parentElement!.querySelectorAll('li')].map((item) => item.textContent)).toEqual([
      'Night Drive',
      'Ada North',
    ]);
    expect(screen.getByText(/Line one/).textContent).toBe('Line one\nLine two');
    expect(screen.getByText(/^Created:/).textContent).toBe(`Created: ${new Date('2026-03-04T10:00:00+00:00').toLocaleString()}`);
    expect(screen.queryByText(/^Completed:/)).toBeNull();
  });

  test('without due date, links or description: "Not set" and neither section', async () => {
    host.answer('get_task', task());
    renderInApp(<TaskDetailView data={task()} />);
    await waitFor(() => expect(host.callsOf('get_task')).toHaveLength(1));
    expect(screen.getByText('Not set')).toBeTruthy();
    expect(screen.queryByText('Linked to')).toBeNull();
    expect(screen.queryByText('Description')).toBeNull();
  });

  test('the status control sends id and status alone; a refused status stays in editing and keeps the badge', async () => {
    host.answer('get_task', task());
    renderInApp(<TaskDetailView data={task()} />);
    await waitFor(() => expect(host.callsOf('get_task')).toHaveLength(1));
    await user.click(screen.getByTitle('Click to change status'));
    await user.click(screen.getByRole('combobox'));
    await user.click(await screen.findByRole('option', { name: 'Complete' }));
    await waitFor(() => expect(screen.getByTitle('Click to change status').textContent).toBe('Complete'));
    expect(host.callsOf('update_task').map((call) => call.args)).toStrictEqual([{ id: 't1', status: 'complete' }]);
    // Completion time shows only after the task is read again.
    expect(screen.queryByText(/^Completed:/)).toBeNull();

    host.rejectWith('update_task', 'CHECK constraint failed');
    await user.click(screen.getByTitle('Click to change status'));
    await user.click(screen.getByRole('combobox'));
    await user.click(await screen.findByRole('option', { name: 'Complete' }));
    await waitFor(() => expect(consoleError).toHaveBeenCalledWith('Failed to update status:', 'CHECK constraint failed'));
    expect(host.callsOf('update_task').at(-1)!.args).toStrictEqual({ id: 't1', status: '' });
    expect(screen.getByRole('combobox')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.getByTitle('Click to change status').textContent).toBe('Complete');
  });

  test('Edit opens the dialog on the shown task and reads the task again after a save', async () => {
    host.answer('get_task', linked);
    renderInApp(<TaskDetailView data={linked} />);
    await waitFor(() => expect(host.callsOf('get_task')).toHaveLength(1));
    await user.click(screen.getByRole('button', { name: 'Edit' }));
    await screen.findByRole('dialog');
    host.answer('get_task', { ...linked, title: 'Mix final track v2' });
    await typeTitle('Mix final track v2');
    await user.click(button('Save Changes'));
    expect(await screen.findByRole('heading', { name: 'Mix final track v2' })).toBeTruthy();
    expect(host.callsOf('get_task')).toHaveLength(2);
  });
});
