import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { GenreChipsInput, ProjectMetadataDialog } from './project-metadata-dialog';
import { noMetadata } from '../testing/test-fixtures';

vi.mock('../api/host', () => import('../testing/fake-host'));

let consoleError: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  host.resetHost();
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

function show() {
  const onClose = vi.fn();
  render(<ProjectMetadataDialog open projectId="p1" projectName="Blue Lights" onClose={onClose} />);
  return onClose;
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const saveButton = () => screen.getByRole('button', { name: 'Save Defaults' }) as HTMLButtonElement;

describe('the metadata defaults dialog', { timeout: 20_000 }, () => {
  test('loads the stored defaults; saving sends the whole record with the year as a number', async () => {
    const user = userEvent.setup();
    host.answer('get_project_metadata', { ...noMetadata, album: 'Night Drive', year: 2021, genre: 'Rock,Pop', label: 'Lumen' });
    host.answer('set_project_metadata', null);
    const onClose = show();
    expect(await screen.findByDisplayValue('Night Drive')).toBeTruthy();
    expect(field('Year').value).toBe('2021');
    expect(host.callsOf('get_project_metadata').map((call) => call.args)).toStrictEqual([{ projectId: 'p1' }]);
    await user.clear(field('Label'));
    await user.type(field('Composer'), ' J. Doe ');
    await user.click(saveButton());
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    const record = { album: 'Night Drive', year: '2021', genre: 'Rock,Pop', composer: ' J. Doe ', publisher: null, label: '', copyright: null };
    expect(host.callsOf('set_project_metadata').map((call) => call.args)).toStrictEqual([
      { projectId: 'p1', metadata: { ...record, year: 2021 } },
    ]);
    expect(onClose).toHaveBeenCalledWith(record);
  });

  test('no stored defaults: empty fields with the placeholders; an untouched empty year is sent and handed back as none', async () => {
    const user = userEvent.setup();
    host.answer('get_project_metadata', noMetadata);
    host.answer('set_project_metadata', null);
    const onClose = show();
    await screen.findByLabelText('Album');
    expect(field('Album').placeholder).toBe('Blue Lights');
    expect(field('Year').placeholder).toBe(String(new Date().getFullYear()));
    await user.click(saveButton());
    await waitFor(() => expect(host.callsOf('set_project_metadata')).toHaveLength(1));
    expect(host.callsOf('set_project_metadata')[0]!.args.metadata).toStrictEqual({ ...noMetadata, year: null });
    // The workspace takes this as the next track's defaults: an empty year would blank the track's year.
    await waitFor(() => expect(onClose).toHaveBeenCalledWith({ ...noMetadata, year: null }));
  });

  test('a stored year the user empties is sent as null, which the whole-record write stores as none', async () => {
    const user = userEvent.setup();
    host.answer('get_project_metadata', { ...noMetadata, album: 'Night Drive', year: 2021 });
    host.answer('set_project_metadata', null);
    const onClose = show();
    expect(await screen.findByDisplayValue('2021')).toBeTruthy();
    await user.clear(field('Year'));
    await user.click(saveButton());
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(host.callsOf('set_project_metadata').map((call) => call.args)).toStrictEqual([
      { projectId: 'p1', metadata: { ...noMetadata, album: 'Night Drive', year: null } },
    ]);
    expect(onClose).toHaveBeenCalledWith({ ...noMetadata, album: 'Night Drive', year: null });
  });

  test('a failed load says so and keeps Save disabled, so the stored defaults are never overwritten', async () => {
    host.rejectWith('get_project_metadata', 'Database not initialized');
    const onClose = show();
    expect(await screen.findByText(/Failed to load the saved defaults: Database not initialized/)).toBeTruthy();
    expect(saveButton().disabled).toBe(true);
    expect(screen.queryByLabelText('Album')).toBeNull();
    fireEvent.click(saveButton());
    expect(host.callsOf('set_project_metadata')).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onClose).toHaveBeenCalledWith();
  });

  test('Save is disabled while loading and reads "Saving…" while saving; a failed save keeps the dialog', async () => {
    const user = userEvent.setup();
    const loading = host.hold('get_project_metadata');
    host.rejectWith('set_project_metadata', 'database is locked');
    const onClose = show();
    expect(screen.getByText('Loading…')).toBeTruthy();
    expect(saveButton().disabled).toBe(true);
    await act(async () => loading[0]!.resolve(noMetadata));
    await user.type(field('Album'), 'A');
    await user.click(saveButton());
    await waitFor(() => expect(consoleError).toHaveBeenCalledWith('Failed to save metadata:', 'database is locked'));
    expect(onClose).not.toHaveBeenCalled();
    expect(field('Album').value).toBe('A');
    expect(saveButton().disabled).toBe(false);
  });
});

describe('GenreChipsInput', { timeout: 20_000 }, () => {
  function Owner({ initial, reports }: { initial: string; reports: string[] }) {
    const [value, setValue] = useState(initial);
    return (
      <GenreChipsInput
        value={value}
        onChange={(next) => {
          reports.push(next);
          setValue(next);
        }}
      />
    );
  }

  test('Enter and comma add, a duplicate only clears, Backspace on empty removes the last, leaving the field adds', async () => {
    const user = userEvent.setup();
    const reports: string[] = [];
    render(<Owner initial="" reports={reports} />);
    const input = screen.getByPlaceholderText('Type genre, press Enter…');
    await user.type(input, 'Rock{Enter}Pop,');
    await user.type(input, 'Rock{Enter}');
    expect((input as HTMLInputElement).value).toBe('');
    expect(input.getAttribute('placeholder')).toBe('');
    await user.type(input, '{Backspace}');
    await user.type(input, ' Jazz ');
    await user.tab();
    expect(reports).toEqual(['Rock', 'Rock, Pop', 'Rock', 'Rock, Jazz']);
  });

  test('a stored text without spaces is written back joined with ", " after a removal', async () => {
    const user = userEvent.setup();
    const reports: string[] = [];
    render(<Owner initial="Rock,Pop,Jazz" reports={reports} />);
    await user.click(screen.getByRole('button', { name: 'Remove Pop' }));
    expect(reports).toEqual(['Rock, Jazz']);
  });
});
