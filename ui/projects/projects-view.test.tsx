import { screen, waitFor, within } from '@testing-library/react';
import userEvent, { type UserEvent } from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { loadLazyCode } from '../testing/lazy-code';
import { useModal } from '../shell/modal-host';
import { ProjectsView } from './projects-view';
import { openTabTitles, project, renderInApp } from '../testing/test-providers';

vi.mock('../api/host', () => import('../testing/fake-host'));
loadLazyCode();

const records = [
  project({ id: 'p1', name: 'Blue Lights', type: 'single', status: 'mixing', created_date: '2026-03-04T10:00:00+00:00' }),
  project({ id: 'p2', name: 'Long Player', type: 'lp', status: 'released' }),
  project({ id: 'p3', name: 'Field Notes', type: 'field_recording', status: 'planning' }),
];

let consoleError: ReturnType<typeof vi.spyOn>;
let user: UserEvent;

beforeEach(() => {
  host.resetHost();
  host.answer('get_projects', records);
  host.answer('get_artists', []);
  host.answer('delete_project', null);
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  user = userEvent.setup({ delay: null });
});

afterEach(() => vi.restoreAllMocks());

// Walking a dialog by keyboard and pointer takes a while on a busy machine.
vi.setConfig({ testTimeout: 20000 });

async function show() {
  renderInApp(<ProjectsView />);
  expect(screen.getByText('Loading...')).toBeTruthy();
  await screen.findByText('Projects');
}

const nameCell = (name: string) => within(screen.getByRole('table')).getByText(name);
const row = (name: string) => nameCell(name).closest('tr') as HTMLElement;
const cells = (name: string) => [...row(name).querySelectorAll('td')].map((cell) => cell.textContent);

describe('the list', () => {
  test('shows every project in the order loaded, with type labels, capitalised statuses and local dates', async () => {
    await show();
    expect(screen.getAllByRole('row').slice(1).map((tr) => tr.querySelector('td')?.textContent)).toEqual([
      'Blue Lights',
      'Long Player',
      'Field Notes',
    ]);
    expect(cells('Blue Lights').slice(0, 4)).toEqual([
      'Blue Lights',
      'Single',
      'Mixing',
      new Date(2026, 2, 4, 12).toLocaleDateString(),
    ]);
    expect(cells('Long Player').slice(1, 3)).toEqual(['LP/Album', 'Released']);
    // A kind the page does not know shows as stored.
    expect(cells('Field Notes')[1]).toBe('field_recording');
    expect(host.commandNames()).toEqual(['get_projects']);
  });

  test.each([
    ['there are no projects', () => host.answer('get_projects', [])],
    ['the load fails', () => host.rejectWith('get_projects', 'Database not initialized')],
  ])('when %s the empty state shows', async (_description, arrange) => {
    arrange();
    await show();
    expect(screen.getByText('No projects yet.')).toBeTruthy();
    expect(screen.queryByRole('table')).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Create your first project' }));
    expect(within(await screen.findByRole('dialog')).getByText('New Project')).toBeTruthy();
  });

  test('of ten thousand projects only a screenful of rows is drawn, from the first, with room for the rest', async () => {
    const many = Array.from({ length: 10000 }, (_, index) => project({ id: `p${index}`, name: `Project ${index}` }));
    host.answer('get_projects', many);
    await show();
    const drawn = screen.getAllByRole('row').slice(1);
    expect(drawn.length).toBeGreaterThan(5);
    expect(drawn.length).toBeLessThan(60);
    expect(drawn.map((tr) => tr.querySelector('td')?.textContent)).toEqual(
      many.slice(0, drawn.length).map((record) => record.name),
    );
    // The rows not drawn keep their height below, so the scroll bar spans the whole list.
    const spacer = screen.getByRole('table').querySelector('tbody > tr:last-child') as HTMLElement;
    expect(parseFloat(spacer.style.height)).toBeGreaterThan((10000 - 60) * 30);
  });

  test('a failed load is logged', async () => {
    host.rejectWith('get_projects', 'Database not initialized');
    await show();
    expect(consoleError).toHaveBeenCalledWith('Failed to load projects:', 'Database not initialized');
  });
});

describe('opening and editing', () => {
  test('a row click opens the project tab; clicks in the Actions cell do not', async () => {
    await show();
    await user.click(nameCell('Long Player'));
    await user.click(nameCell('Long Player'));
    expect(openTabTitles()).toEqual(['Dashboard', 'Long Player']);

    const actions = row('Blue Lights').querySelectorAll('td')[4]!;
    await user.click(actions);
    await user.click(within(actions as HTMLElement).getByRole('button', { name: 'Edit' }));
    expect(openTabTitles()).toEqual(['Dashboard', 'Long Player']);
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByText('Edit Project')).toBeTruthy();
    expect(within(dialog).getByRole('button', { name: /^Single/ }).getAttribute('aria-pressed')).toBe('true');
  });

  test('saving the dialog reloads the list, so an edited project comes first', async () => {
    host.answer('update_project', null);
    await show();
    await user.click(within(row('Field Notes')).getByRole('button', { name: 'Edit' }));
    host.answer('get_projects', [records[2], records[0], records[1]]);
    await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(screen.getAllByRole('row')[1]!.textContent).toContain('Field Notes'));
    expect(host.commandNames()).toEqual(['get_projects', 'get_artists', 'update_project', 'get_projects']);
  });
});

test('a create whose status update failed still shows in the list once the dialog is left', async () => {
  host.answerWith('create_project', (args) => project({ id: 'p9', name: String(args.name) }));
  host.rejectWith('update_project', 'database is locked');
  await show();
  await user.click(screen.getByRole('button', { name: 'New Project' }));
  const dialog = await screen.findByRole('dialog');
  await user.click(within(dialog).getByRole('button', { name: /^Single/ }));
  await user.click(within(dialog).getByRole('button', { name: 'Next' }));
  await user.type(within(dialog).getByLabelText(/Project Name/), 'Half Done');
  await user.click(within(dialog).getByRole('combobox'));
  await user.click(await screen.findByRole('option', { name: 'Mixing' }));
  await user.click(within(dialog).getByRole('button', { name: 'Next' }));
  await user.click(within(dialog).getByRole('button', { name: 'Next' }));
  await user.click(within(dialog).getByRole('button', { name: 'Create Project' }));
  await within(dialog).findByText(/^Project "Half Done" was created, but its status was not set to Mixing/);

  host.answer('get_projects', [project({ id: 'p9', name: 'Half Done' }), ...records]);
  await user.keyboard('{Escape}');
  expect(await within(screen.getByRole('table')).findByText('Half Done')).toBeTruthy();
  expect(host.callsOf('create_project')).toHaveLength(1);
});

describe('deleting', () => {
  async function confirmDeleteOf(name: string) {
    await user.click(within(row(name)).getByRole('button', { name: 'Delete' }));
    const confirmation = await screen.findByRole('alertdialog');
    expect(confirmation.textContent).toContain(`Are you sure you want to delete ${name}? This cannot be undone.`);
    expect(within(confirmation).getByText(name).tagName).toBe('STRONG');
    expect(document.activeElement).toBe(within(confirmation).getByRole('button', { name: 'Cancel' }));
    return confirmation;
  }

  test('Delete removes the project, closes its tabs and reloads the list', async () => {
    await show();
    await user.click(nameCell('Blue Lights'));
    await user.click(nameCell('Long Player'));
    const confirmation = await confirmDeleteOf('Blue Lights');
    host.answer('get_projects', records.slice(1));
    await user.click(within(confirmation).getByRole('button', { name: 'Delete' }));

    await waitFor(() => expect(within(screen.getByRole('table')).queryByText('Blue Lights')).toBeNull());
    expect(host.calls.slice(1)).toStrictEqual([
      { cmd: 'delete_project', args: { id: 'p1' } },
      { cmd: 'get_projects', args: {} },
    ]);
    expect(openTabTitles()).toEqual(['Dashboard', 'Long Player']);
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  test('a failed delete is logged and changes nothing', async () => {
    host.rejectWith('delete_project', 'Project deleted from database but folder removal failed: busy');
    await show();
    await user.click(nameCell('Blue Lights'));
    const confirmation = await confirmDeleteOf('Blue Lights');
    await user.click(within(confirmation).getByRole('button', { name: 'Delete' }));
    await waitFor(() =>
      expect(consoleError).toHaveBeenCalledWith(
        'Failed to delete project:',
        'Project deleted from database but folder removal failed: busy',
      ),
    );
    expect(host.commandNames()).toEqual(['get_projects', 'delete_project']);
    expect(openTabTitles()).toEqual(['Dashboard', 'Blue Lights']);
    expect(nameCell('Blue Lights')).toBeTruthy();
  });

  test.each([
    ['Cancel', () => user.click(screen.getByRole('button', { name: 'Cancel' }))],
    ['Escape', () => user.keyboard('{Escape}')],
  ])('%s closes the confirmation without deleting', async (_description, leave) => {
    await show();
    await confirmDeleteOf('Long Player');
    await leave();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(host.commandNames()).toEqual(['get_projects']);
  });
});

// The list shown and left as a tab switch would, with a project dialog opened from elsewhere (the header's).
function Visits() {
  const [shown, setShown] = useState(true);
  const { openModal } = useModal();
  return (
    <>
      <button onClick={() => setShown(!shown)}>{shown ? 'Leave' : 'Visit'}</button>
      <button onClick={() => openModal({ type: 'project', data: { project: records[1] } })}>Edit elsewhere</button>
      {shown && <ProjectsView />}
    </>
  );
}

const firstNames = () => screen.getAllByRole('row').slice(1).map((tr) => tr.querySelector('td')?.textContent);

async function saveElsewhere() {
  await user.click(screen.getByRole('button', { name: 'Edit elsewhere' }));
  await user.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Save Changes' }));
  await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
}

describe('between visits', () => {
  test('the list is kept: a second visit draws it at once and reads nothing', async () => {
    renderInApp(<Visits />);
    await screen.findByText('Blue Lights');
    await user.click(screen.getByRole('button', { name: 'Leave' }));
    host.answer('get_projects', records.slice(1));
    await user.click(screen.getByRole('button', { name: 'Visit' }));
    expect(screen.queryByText('Loading...')).toBeNull();
    expect(firstNames()).toEqual(['Blue Lights', 'Long Player', 'Field Notes']);
    expect(host.commandNames()).toEqual(['get_projects']);
  });

  test('a project saved elsewhere while away makes the next visit read the list again', async () => {
    host.answer('update_project', null);
    renderInApp(<Visits />);
    await screen.findByText('Blue Lights');
    await user.click(screen.getByRole('button', { name: 'Leave' }));
    await saveElsewhere();
    expect(host.callsOf('get_projects')).toHaveLength(1);
    host.answer('get_projects', [records[1]!, records[0]!, records[2]!]);
    await user.click(screen.getByRole('button', { name: 'Visit' }));
    await waitFor(() => expect(firstNames()).toEqual(['Long Player', 'Blue Lights', 'Field Notes']));
    expect(host.callsOf('get_projects')).toHaveLength(2);
  });

  test('a project saved elsewhere while the list is shown reads it again once', async () => {
    host.answer('update_project', null);
    renderInApp(<Visits />);
    await screen.findByText('Blue Lights');
    host.answer('get_projects', [records[1]!, records[0]!, records[2]!]);
    await saveElsewhere();
    await waitFor(() => expect(firstNames()).toEqual(['Long Player', 'Blue Lights', 'Field Notes']));
    expect(host.callsOf('get_projects')).toHaveLength(2);
  });

  test('a failed read is not kept: the next visit reads again', async () => {
    host.rejectWith('get_projects', 'Database not initialized');
    renderInApp(<Visits />);
    await screen.findByText('No projects yet.');
    await user.click(screen.getByRole('button', { name: 'Leave' }));
    host.answer('get_projects', records);
    await user.click(screen.getByRole('button', { name: 'Visit' }));
    await screen.findByText('Blue Lights');
    expect(host.callsOf('get_projects')).toHaveLength(2);
  });

  test('a slower earlier read does not overwrite a later one', async () => {
    host.answer('update_project', null);
    renderInApp(<Visits />);
    await screen.findByText('Blue Lights');
    let answerFirst: (list: typeof records) => void = () => {};
    host.answerWith('get_projects', () => new Promise((done) => (answerFirst = done)));
    await saveElsewhere();
    host.answer('get_projects', [records[2]!]);
    await saveElsewhere();
    await waitFor(() => expect(firstNames()).toEqual(['Field Notes']));
    answerFirst(records);
    await new Promise((settled) => setTimeout(settled, 20));
    expect(firstNames()).toEqual(['Field Notes']);
    await user.click(screen.getByRole('button', { name: 'Leave' }));
    await user.click(screen.getByRole('button', { name: 'Visit' }));
    expect(firstNames()).toEqual(['Field Notes']);
  });
});
