import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Track } from '../api/types';
import * as host from '../testing/fake-host';
import { makeTrack } from '../testing/test-fixtures';
import { TrackDialog, type TrackDefaults, type TrackDialogProps } from './track-dialog';

vi.mock('../api/host', () => import('../testing/fake-host'));

beforeEach(() => host.resetHost());
afterEach(() => vi.restoreAllMocks());

const thisYear = String(new Date().getFullYear());

function show(props: Partial<TrackDialogProps> = {}) {
  const onClose = vi.fn();
  const all: TrackDialogProps = { open: true, projectId: 'p1', projectName: 'Blue Lights', nextTrackNumber: 5, onClose, ...props };
  const view = render(<TrackDialog {...all} />);
  return { ...view, onClose, props: all };
}

const field = (label: string | RegExp) => screen.getByLabelText(label) as HTMLInputElement;
const values = (labels: string[]) => Object.fromEntries(labels.map((label) => [label, field(label).value]));
const save = (name = 'Add Track') => fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name }));

async function showAdvanced(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole('button', { name: /Show advanced metadata/ }));
}

describe('opening', { timeout: 20_000 }, () => {
  test.each([
    ['no defaults: the project name, this year and the proposed number', {}, { 'Track #': '5', Album: 'Blue Lights', Year: thisYear }],
    ['empty defaults count as present', { album: '', year: '' }, { 'Track #': '5', Album: '', Year: '' }],
    ['stored defaults', { album: 'Night Drive', year: '2021' }, { 'Track #': '5', Album: 'Night Drive', Year: '2021' }],
  ])('a new track with %s', (_description, defaults: TrackDefaults, expected) => {
    show({ defaults });
    expect(values(['Track #', 'Album', 'Year'])).toEqual(expected);
    expect(screen.getByText('(optional — can add later)')).toBeTruthy();
  });

  test('an edited track keeps its values and takes non-empty defaults only into its blank fields', async () => {
    const user = userEvent.setup();
    const track = makeTrack('t1', { title: 'Wave', album: null, year: 2019, composer: '', bpm: 120.5, track_number: 3 });
    show({ track, defaults: { album: 'Night Drive', year: '2021', composer: 'J. Doe', label: '' } });
    expect(screen.getByRole('dialog', { name: 'Edit Track' })).toBeTruthy();
    await showAdvanced(user);
    expect(values(['Title *', 'Track #', 'Album', 'Year', 'Composer', 'Label', 'BPM'])).toEqual({
      'Title *': 'Wave',
      'Track #': '3',
      Album: 'Night Drive',
      Year: '2019',
      Composer: 'J. Doe',
      Label: '',
      BPM: '120.5',
    });
  });

  test('the reset button offers a default that differs from the field and disappears once equal', async () => {
    const user = userEvent.setup();
    show({ defaults: { year: '2021', album: null, composer: '' } });
    expect(screen.queryByTitle('Reset to default: "2021"')).toBeNull();
    await user.clear(field('Year'));
    await user.type(field('Year'), '1999');
    await user.click(screen.getByTitle('Reset to default: "2021"'));
    expect(field('Year').value).toBe('2021');
    expect(screen.queryByTitle('Reset to default: "2021"')).toBeNull();
    await user.clear(field('Album'));
    await user.click(screen.getByTitle('Reset to default: "Blue Lights"'));
    expect(field('Album').value).toBe('Blue Lights');
    await showAdvanced(user);
    await user.type(field('Composer'), 'X');
    expect(screen.queryAllByTitle(/Reset to default/)).toHaveLength(0);
  });

  test('Use default puts the default genre back', async () => {
    const user = userEvent.setup();
    show({ track: makeTrack('t1', { title: 'Wave', genre: 'Jazz' }), defaults: { genre: 'Rock, Pop' } });
    await user.click(screen.getByRole('button', { name: 'Use default' }));
    expect(screen.getByText('Rock')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Use default' })).toBeNull();
  });

  test('typing survives the owner drawing again with the same defaults or without any', async () => {
    const user = userEvent.setup();
    const defaults = { album: 'Night Drive' };
    const { rerender, props } = show({ defaults: undefined });
    await user.type(field(/Title/), 'Half typed');
    rerender(<TrackDialog {...props} />);
    rerender(<TrackDialog {...props} defaults={undefined} />);
    expect(field(/Title/).value).toBe('Half typed');
    rerender(<TrackDialog {...props} defaults={defaults} />);
    await user.type(field(/Title/), '!');
    rerender(<TrackDialog {...props} defaults={defaults} />);
    expect(field(/Title/).value).toBe('!');
  });
});

describe('saving', { timeout: 20_000 }, () => {
  type Case = [string, (user: ReturnType<typeof userEvent.setup>) => Promise<void>, Record<string, unknown>];
  const cases: Case[] = [
    [
      'a title with the proposed values; empty fields are left out',
      async (user) => {
        await user.type(field(/Title/), '  Spaced  ');
      },
      { project_id: 'p1', title: '  Spaced  ', track_number: 5, year: Number(thisYear), album: 'Blue Lights', explicit: false },
    ],
    [
      'cleared number fields, a hand-typed year, trimmed texts, a decimal BPM and the explicit flag',
      async (user) => {
        await user.type(field(/Title/), 'Wave');
        await user.clear(field('Track #'));
        await user.clear(field('Year'));
        await user.type(field('Year'), '1850');
        await user.type(field('Disc #'), '2');
        await user.clear(field('Album'));
        await user.type(field('Album'), '  Night Drive ');
        await user.click(screen.getByRole('checkbox', { name: 'Explicit content' }));
        await showAdvanced(user);
        await user.type(field('BPM'), '120.5');
        await user.type(field('ISRC'), ' US-AB1-24-00001 ');
        await user.type(field('Featuring Artists'), '   ');
        await user.click(screen.getByRole('button', { name: /Hide advanced metadata/ }));
      },
      {
        project_id: 'p1',
        title: 'Wave',
        disc_number: 2,
        year: 1850,
        explicit: true,
        album: 'Night Drive',
        isrc: 'US-AB1-24-00001',
        bpm: 120.5,
      },
    ],
  ];

  test.each(cases)('%s', async (_description, fill, input) => {
    const user = userEvent.setup();
    host.answer('create_track', makeTrack('t9'));
    const { onClose } = show();
    await fill(user);
    save();
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(host.callsOf('create_track').map((call) => call.args)).toStrictEqual([{ input }]);
    expect(onClose).toHaveBeenCalledWith(makeTrack('t9'));
  });

  test('a blank title is refused and nothing is sent', async () => {
    const user = userEvent.setup();
    const { onClose } = show();
    await user.type(field(/Title/), '   ');
    save();
    expect(await screen.findByText('Title is required')).toBeTruthy();
    expect(host.calls).toHaveLength(0);
    expect(onClose).not.toHaveBeenCalled();
  });

  test('a chosen master file shows its name and is sent as its whole path', async () => {
    const user = userEvent.setup();
    host.answer('plugin:dialog|open', 'C:\\Music\\Song.wav');
    host.answer('create_track', makeTrack('t9'));
    show();
    await user.click(screen.getByRole('button', { name: 'Choose File' }));
    expect(await screen.findByText('Song.wav')).toBeTruthy();
    expect(host.callsOf('plugin:dialog|open')[0]!.args).toStrictEqual({
      options: {
        multiple: false,
        filters: [{ name: 'Audio', extensions: ['wav', 'aif', 'aiff', 'flac', 'mp3', 'ogg', 'aac', 'm4a', 'opus'] }],
      },
    });
    await user.type(field(/Title/), 'Song');
    save();
    await waitFor(() => expect(host.callsOf('create_track')).toHaveLength(1));
    expect((host.callsOf('create_track')[0]!.args.input as Record<string, unknown>).master_file_path).toBe('C:\\Music\\Song.wav');
  });

  test('edit mode: the card of the stored master; removing it sends no path; a cleared text goes empty; the result is the track with the input laid over', async () => {
    const user = userEvent.setup();
    const track: Track = makeTrack('t1', { title: 'Wave', master_file_id: 'm1', album: 'Old', genre: 'Jazz', track_number: 2 });
    host.answer('get_master_file_info', {
      id: 'm1',
      filename: 'wave.wav',
      file_path: '/lib/tracks/wave.wav',
      duration_seconds: 187.9,
      sample_rate: 44100,
      bit_depth: 16,
      channels: 2,
      size_bytes: 1258291,
    });
    host.answer('update_track', null);
    const { onClose } = show({ track });
    expect(await screen.findByText('3:07 · 44.1 kHz · 16-bit · Stereo · 1.2 MB')).toBeTruthy();
    expect(host.callsOf('get_master_file_info').map((call) => call.args)).toStrictEqual([{ trackId: 't1' }]);
    await user.click(screen.getByRole('button', { name: 'Remove master file' }));
    await user.clear(field('Album'));
    save('Save Changes');
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    // The cleared album goes empty, so it is stored cleared; fields never set stay out.
    const input = { id: 't1', title: 'Wave', track_number: 2, genre: 'Jazz', explicit: false, album: '' };
    expect(host.callsOf('update_track').map((call) => call.args)).toStrictEqual([{ input }]);
    expect(onClose).toHaveBeenCalledWith({ ...track, ...input });
  });

  describe('an edit that empties number fields', () => {
    const stored = { track_number: 3, disc_number: 2, year: 2019, bpm: 120.5 };
    const labels = { track_number: 'Track #', disc_number: 'Disc #', year: 'Year', bpm: 'BPM' } as const;
    type NumberKey = keyof typeof labels;
    const cases: Array<[string, Partial<Track>, NumberKey[], Record<string, unknown>]> = [
      [
        'every stored number is sent as empty text, which clears it',
        stored,
        ['track_number', 'disc_number', 'year', 'bpm'],
        { track_number: '', disc_number: '', year: '', bpm: '' },
      ],
      [
        'a stored 0 counts as a value to clear; the numbers left alone are sent as they were',
        { ...stored, disc_number: 0 },
        ['disc_number', 'year'],
        { track_number: 3, disc_number: '', year: '', bpm: 120.5 },
      ],
      [
        'a number that was never stored stays out even when its field was typed in and emptied',
        { track_number: null, year: null, bpm: 98 },
        ['track_number', 'year'],
        { bpm: 98 },
      ],
    ];

    test.each(cases)('%s', async (_description, numbers, cleared, sent) => {
      const user = userEvent.setup();
      host.answer('update_track', null);
      const track = makeTrack('t1', { title: 'Wave', ...numbers });
      const { onClose } = show({ track });
      await showAdvanced(user);
      for (const key of cleared) {
        // Typed in first, so a field that showed nothing is emptied by hand too.
        await user.type(field(labels[key]), '7');
        await user.clear(field(labels[key]));
      }
      save('Save Changes');
      await waitFor(() => expect(onClose).toHaveBeenCalled());
      const input = { id: 't1', title: 'Wave', explicit: false, ...sent };
      expect(host.callsOf('update_track').map((call) => call.args)).toStrictEqual([{ input }]);
      // Handed back as it is now stored: a cleared number is none, not an empty text.
      const readBack = Object.fromEntries(cleared.map((key) => [key, null]));
      expect(onClose).toHaveBeenCalledWith({ ...track, ...input, ...readBack });
    });
  });

  test.each([
    [{ duration_seconds: null, sample_rate: 48000, bit_depth: null, channels: 1, size_bytes: 2048 }, '48.0 kHz · Mono · 2 KB'],
    [{ duration_seconds: 59.99, sample_rate: null, bit_depth: 24, channels: 6, size_bytes: null }, '0:59 · 24-bit · 6ch'],
  ])('card details %#', async (info, line) => {
    host.answer('get_master_file_info', { id: 'm1', filename: 'a.wav', file_path: '/a.wav', ...info });
    show({ track: makeTrack('t1', { title: 'A', master_file_id: 'm1' }) });
    expect(await screen.findByText(line)).toBeTruthy();
  });

  test('a failed master read offers Choose File; a failed save shows the back end text and keeps the form', async () => {
    const user = userEvent.setup();
    const pending = host.hold('get_master_file_info');
    host.rejectWith('update_track', 'Failed to copy master file: No space left on device (os error 28)');
    const { onClose } = show({ track: makeTrack('t1', { title: 'Wave', master_file_id: 'm1' }) });
    expect((screen.getByRole('button', { name: 'Loading…' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => pending[0]!.reject('Query returned no rows'));
    expect(screen.getByRole('button', { name: 'Choose File' })).toBeTruthy();
    await user.type(field(/Title/), ' 2');
    save('Save Changes');
    expect(await screen.findByText('Failed to copy master file: No space left on device (os error 28)')).toBeTruthy();
    expect(field(/Title/).value).toBe('Wave 2');
    expect(onClose).not.toHaveBeenCalled();
  });

  test('while saving the button reads "Saving…" and Cancel is disabled', async () => {
    const user = userEvent.setup();
    const pending = host.hold('create_track');
    show();
    await user.type(field(/Title/), 'Wave');
    save();
    expect((await screen.findByRole('button', { name: 'Saving…' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Cancel' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => pending[0]!.resolve(makeTrack('t9')));
  });
});
