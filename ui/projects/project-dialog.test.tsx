import { screen, waitFor, within } from '@testing-library/react';
import userEvent, { type UserEvent } from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Project } from '../api/types';
import * as host from '../testing/fake-host';
import { ProjectDialog } from './project-dialog';
import { project, renderInApp, testLibrary } from '../testing/test-providers';

vi.mock('../api/host', () => import('../testing/fake-host'));

const artists = [
  { id: 'a2', name: 'Zed Quarry' },
  { id: 'a1', name: 'Ada North' },
];

let consoleError: ReturnType<typeof vi.spyOn>;
let user: UserEvent;

beforeEach(() => {
  host.resetHost();
  host.answer('get_artists', artists);
  host.answerWith('create_project', (args) => project({ id: 'p-new', name: String(args.name), type: String(args.projectType) }));
  host.answer('update_project', null);
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  user = userEvent.setup({ delay: null });
});

afterEach(() => vi.restoreAllMocks());

// Walking a dialog by keyboard and pointer takes a while on a busy machine.
vi.setConfig({ testTimeout: 20000 });

function open(record: Project | null = null) {
  const onClose = vi.fn();
  renderInApp(<ProjectDialog open project={record} onClose={onClose} />);
  return onClose;
}

const dialog = () => screen.getByRole('dialog');
const button = (name: string | RegExp) => within(dialog()).getByRole('button', { name });
const stepButton = (name: string) => within(screen.getByRole('list', { name: 'Steps' })).getByRole('button', { name });

async function pick(trigger: HTMLElement, option: string) {
  await user.click(trigger);
  await user.click(await screen.findByRole('option', { name: option }));
}

interface Form {
  type?: string;
  name?: string;
  status?: string;
  notes?: string;
  artist?: string;
}

// Walks the wizard from the Type step to the Summary step.
async function fillWizard({ type = 'Single', name = 'Demo', status, notes, artist }: Form) {
  await user.click(within(dialog()).getByRole('button', { name: new RegExp(`^${type}`) }));
  await user.click(button('Next'));
  await user.type(screen.getByLabelText(/Project Name/), name);
  if (status) await pick(within(dialog()).getByRole('combobox'), status);
  if (notes) await user.type(screen.getByLabelText('Notes'), notes);
  await user.click(button('Next'));
  if (artist) await pick(within(dialog()).getByRole('combobox'), artist);
  await user.click(button('Next'));
}

describe('creating', () => {
  test.each([
    {
      description: 'planning costs one create; the name is trimmed, empty notes and no artist are absent',
      form: { name: '  Demo  ' },
      create: { name: 'Demo', projectType: 'single', libraryPath: testLibrary },
      update: [],
    },
    {
      description: 'another status is set by an update after the create; notes go as typed, spaces included',
      form: { type: 'LP / Album', name: 'Long Player', status: 'Mixing', notes: '  ', artist: 'Ada North' },
      create: { name: 'Long Player', projectType: 'lp', libraryPath: testLibrary, primaryArtistId: 'a1', notes: '  ' },
      update: [{ id: 'p-new', status: 'mixing' }],
    },
  ])('$description', async ({ form, create, update }) => {
    const onClose = open();
    await fillWizard(form);
    await user.click(button('Create Project'));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(host.callsOf('create_project').map((call) => call.args)).toStrictEqual([create]);
    expect(host.callsOf('update_project').map((call) => call.args)).toStrictEqual(update);
    // The library is the one opened at start, not whatever the configuration says now.
    expect(host.callsOf('load_config')).toHaveLength(0);
  });

  test('the Summary step shows the card label, the status label, the artist and the notes only when given', async () => {
    open();
    await fillWizard({ type: 'LP / Album', name: 'Long Player', status: 'Mastering' });
    const summary = within(dialog()).getByText('Review before creating:').nextElementSibling as HTMLElement;
    const lines = [...summary.querySelectorAll('dt')].map((term) => [term.textContent, term.nextElementSibling?.textContent]);
    expect(lines).toEqual([
      ['Type', 'LP / Album'],
      ['Name', 'Long Player'],
      ['Status', 'Mastering'],
      ['Artist', '—'],
    ]);
  });

  test('steps open as a type and a name are given; a name of spaces keeps Next and the later steps shut', async () => {
    open();
    expect(['Type', 'Details', 'Artist', 'Summary'].map((name) => stepButton(name).hasAttribute('disabled'))).toEqual([
      false, true, true, true,
    ]);
    expect(button('Next').hasAttribute('disabled')).toBe(true);
    await user.click(button(/^EP/));
    expect(stepButton('Details').hasAttribute('disabled')).toBe(false);
    await user.click(stepButton('Details'));
    const name = screen.getByLabelText(/Project Name/);
    expect(document.activeElement).toBe(name);
    expect(name.getAttribute('placeholder')).toBe('e.g. "Summer Sounds EP"');

    await user.type(name, '   {Enter}');
    expect(button('Next').hasAttribute('disabled')).toBe(true);
    expect(stepButton('Summary').hasAttribute('disabled')).toBe(true);
    expect(screen.getByLabelText(/Project Name/)).toBeTruthy();

    await user.type(name, 'X{Enter}');
    expect(within(dialog()).getByText('Link a primary artist. You can change this later.')).toBeTruthy();
    expect(stepButton('Summary').hasAttribute('disabled')).toBe(false);

    // Going back and choosing another type keeps what was typed.
    await user.click(stepButton('Type'));
    await user.click(button(/^General Audio/));
    await user.click(button('Next'));
    expect((screen.getByLabelText(/Project Name/) as HTMLInputElement).value).toBe('   X');
    expect(screen.getByLabelText(/Project Name/).getAttribute('placeholder')).toBe('Project name');
  });

  test('a failed create shows why it failed, logs the error alone and stays a new project', async () => {
    host.rejectWith('create_project', 'Failed to create folder /x: Permission denied (os error 13)');
    const onClose = open();
    await fillWizard({});
    await user.click(button('Create Project'));
    expect(
      await within(dialog()).findByText('Failed to save: Failed to create folder /x: Permission denied (os error 13)'),
    ).toBeTruthy();
    expect(consoleError).toHaveBeenCalledWith('Failed to create folder /x: Permission denied (os error 13)');
    expect(within(dialog()).getByText('New Project')).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
  });

  test('a create whose status update failed is not created twice: the retry sends only the status', async () => {
    const pending = host.hold('update_project');
    const onClose = open();
    await fillWizard({ name: 'Demo', status: 'Mixing' });
    await user.click(button('Create Project'));
    expect(button('Creating...').hasAttribute('disabled')).toBe(true);
    await waitFor(() => expect(pending).toHaveLength(1));
    pending[0]!.reject('CHECK constraint failed: status');

    // The project exists now: the dialog edits it, keeping the chosen status.
    expect(await within(dialog()).findByText('Edit Project')).toBeTruthy();
    expect(
      within(dialog()).getByText(
        'Project "Demo" was created, but its status was not set to Mixing: CHECK constraint failed: status. ' +
          'Press Save Changes to set it again, or Cancel to keep it as Planning.',
      ),
    ).toBeTruthy();
    expect(within(dialog()).getByRole('combobox').textContent).toBe('Mixing');
    expect(onClose).not.toHaveBeenCalled();

    host.answer('update_project', null);
    await user.click(button('Save Changes'));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(host.callsOf('create_project')).toHaveLength(1);
    expect(host.callsOf('update_project').map((call) => call.args)).toStrictEqual([
      { id: 'p-new', status: 'mixing' },
      { id: 'p-new', status: 'mixing' },
    ]);
  });

  test('leaving after a half-done create still reloads the opener, which must show the new project', async () => {
    host.rejectWith('update_project', 'database is locked');
    const onClose = open();
    await fillWizard({ status: 'Recording' });
    await user.click(button('Create Project'));
    await within(dialog()).findByText('Edit Project');
    await user.click(button('Cancel'));
    expect(onClose).toHaveBeenCalledWith(true);
  });
});

describe('editing', () => {
  const stored = project({ id: 'p7', name: 'Old', type: 'ep', status: 'recording', notes: 'keep', primary_artist_id: 'a2' });

  test('opens on the Type tab with the record, and Save Changes sends every field', async () => {
    const onClose = open(stored);
    expect(within(dialog()).getByText('Edit Project')).toBeTruthy();
    expect(button(/^EP/).getAttribute('aria-pressed')).toBe('true');
    await user.click(within(dialog()).getByRole('tab', { name: 'Details' }));
    const name = screen.getByLabelText(/Project Name/);
    await user.clear(name);
    await user.type(name, ' New name {Enter}');
    expect(screen.getByLabelText(/Project Name/)).toBeTruthy();
    await user.click(button('Save Changes'));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(host.callsOf('update_project')[0]!.args).toStrictEqual({
      id: 'p7',
      name: 'New name',
      projectType: 'ep',
      status: 'recording',
      primaryArtistId: 'a2',
      notes: 'keep',
    });
  });

  test('emptied notes and "No artist" are sent empty, so the stored values are cleared', async () => {
    const onClose = open(stored);
    await user.click(within(dialog()).getByRole('tab', { name: 'Details' }));
    await user.clear(screen.getByLabelText('Notes'));
    await user.click(within(dialog()).getByRole('tab', { name: 'Artist' }));
    await pick(within(dialog()).getByRole('combobox'), 'No artist');
    await user.click(button('Save Changes'));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(host.callsOf('update_project')[0]!.args).toStrictEqual({
      id: 'p7',
      name: 'Old',
      projectType: 'ep',
      status: 'recording',
      primaryArtistId: '',
      notes: '',
    });
  });

  test('a name of spaces is refused before anything is sent; Cancel closes unsaved', async () => {
    const onClose = open(stored);
    await user.click(within(dialog()).getByRole('tab', { name: 'Details' }));
    await user.clear(screen.getByLabelText(/Project Name/));
    await user.type(screen.getByLabelText(/Project Name/), '   ');
    await user.click(button('Save Changes'));
    expect(within(dialog()).getByText('Name and type are required')).toBeTruthy();
    expect(host.callsOf('update_project')).toHaveLength(0);
    await user.click(button('Cancel'));
    expect(onClose).toHaveBeenCalledWith(false);
  });
});

// Picking the chosen status again empties it; the back end would refuse it in its own words, and a new
// project's only after creating it.
describe('an emptied status', () => {
  test('a new project is refused on the Summary, naming the field, and nothing is sent', async () => {
    const onClose = open();
    await fillWizard({ name: 'Demo', status: 'Planning' });
    await user.click(button('Create Project'));
    expect(within(dialog()).getByText('Status is required: choose one under Details.')).toBeTruthy();
    expect(host.calls.filter((call) => call.cmd !== 'get_artists')).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
  });

  test('an edit is refused on any tab, and nothing is sent', async () => {
    const onClose = open(project({ id: 'p7', name: 'Old', type: 'ep', status: 'recording' }));
    await user.click(within(dialog()).getByRole('tab', { name: 'Details' }));
    await pick(within(dialog()).getByRole('combobox'), 'Recording');
    expect(within(dialog()).getByRole('combobox').textContent).toBe('Select status...');
    await user.click(within(dialog()).getByRole('tab', { name: 'Artist' }));
    await user.click(button('Save Changes'));
    expect(within(dialog()).getByText('Status is required: choose one under Details.')).toBeTruthy();
    expect(host.callsOf('update_project')).toHaveLength(0);
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('artists', () => {
  test('are offered after "No artist" in the order loaded', async () => {
    open(project());
    await user.click(within(dialog()).getByRole('tab', { name: 'Artist' }));
    await user.click(within(dialog()).getByRole('combobox'));
    expect((await screen.findAllByRole('option')).map((option) => option.textContent)).toEqual([
      'No artist',
      'Zed Quarry',
      'Ada North',
    ]);
  });

  test('a failed load is ignored: the Artist step offers no artist and Next stays open', async () => {
    host.rejectWith('get_artists', 'Database not initialized');
    open();
    await user.click(button(/^Single/));
    await user.click(button('Next'));
    await user.type(screen.getByLabelText(/Project Name/), 'Solo{Enter}');
    expect(within(dialog()).getByText('No artists yet. Skip and add one later.')).toBeTruthy();
    expect(button('Next').hasAttribute('disabled')).toBe(false);
    expect(consoleError).not.toHaveBeenCalled();
  });

  test('Escape closes without saving', async () => {
    const onClose = open();
    await user.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledWith(false);
  });
});
